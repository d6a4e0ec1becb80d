#include "platform/render/ResolutionController.h"

#include <algorithm>
#include <cmath>

namespace upshot::render {

ResolutionController::ResolutionController(double deviceRatio, const Def& def) : _def(def) {
    SetDeviceRatio(deviceRatio);
}

void ResolutionController::SetDeviceRatio(double deviceRatio) {
    _deviceRatio = deviceRatio > 0 ? deviceRatio : 1;
    _ratio = _shown = _deviceRatio;
    _held = 0;
    _riseWindow = std::max(_def.RiseWindow, _def.LateWindow);
    _sinceRise = -1;
    ResetWindows();
}

double ResolutionController::Floor() const {
    // A screen with fewer pixels than the floor is drawn at its own ratio, never lowered.
    return std::min(_def.FloorRatio, _deviceRatio);
}

void ResolutionController::ResetWindows() {
    _sum = 0;
    _frames = 0;
    _farLate = 0;
    _onTime = 0;
}

double ResolutionController::Lowered(double average) const {
    // Pixels go with the square of the ratio: the ratio whose frames would come at LateSeconds,
    // rounded to the nearest step below the present ratio.
    const double wanted = _ratio * std::sqrt(_def.LateSeconds / average);
    const double steps = std::max(1.0, std::round((_ratio - wanted) / _def.Step));
    return std::max(Floor(), _ratio - steps * _def.Step);
}

ResolutionController::Resize ResolutionController::Apply(bool gpuCaughtUp) {
    if (_shown == _ratio) return Resize::None;
    if (!gpuCaughtUp && _held < _def.MostHeldFrames) {
        ++_held;
        return Resize::Hold;
    }
    _held = 0;
    _shown = _ratio;
    // The frames until now were drawn at the old ratio and the resize's own frame is slower.
    ResetWindows();
    return Resize::Now;
}

bool ResolutionController::Frame(double seconds) {
    if (!(seconds >= 0)) return false;  // a clock that went backwards (or NaN) says nothing
    _sum += seconds;
    ++_frames;
    if (_sinceRise >= 0) ++_sinceRise;
    _farLate = seconds > 2 * _def.LateSeconds ? _farLate + 1 : 0;
    if (_frames < _def.LateWindow && _farLate < _def.FarLateRun) return false;
    const double average = _sum / _frames;
    _sum = 0;
    _frames = 0;
    _farLate = 0;

    if (average > _def.LateSeconds) {
        _onTime = 0;
        if (_ratio <= Floor()) return false;
        // Late soon after a rise: that rise was too much, so the next one waits longer.
        if (_sinceRise >= 0 && _sinceRise <= _riseWindow)
            _riseWindow = std::min(_riseWindow * 2, std::max(_def.MaxRiseWindow, _riseWindow));
        _sinceRise = -1;
        _ratio = Lowered(average);
        return true;
    }
    if (average > _def.OnTimeSeconds) {
        _onTime = 0;  // neither late nor comfortably on time: hold
        return false;
    }
    _onTime += _def.LateWindow;
    if (_onTime < _riseWindow || _ratio >= _deviceRatio) return false;
    _onTime = 0;
    _ratio = std::min(_deviceRatio, _ratio + _def.Step);
    _sinceRise = 0;
    return true;
}

}  // namespace upshot::render
