#include "platform/render/RestDetector.h"

namespace upshot::render {

// Counts quiet frames in a row up to the threshold; any activity goes through Wake, which clears
// count and rest together.
bool RestDetector::Frame(bool drew, bool input, bool busy) {
    if (drew || input || busy) {
        Wake();
        return false;
    }
    if (_quiet < _def.QuietFrames) ++_quiet;
    if (_quiet >= _def.QuietFrames) _resting = true;
    return _resting;
}

void RestDetector::Wake() {
    _quiet = 0;
    _resting = false;
}

}  // namespace upshot::render
