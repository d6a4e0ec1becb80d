/*
 * Passes vibrations to one program-wide sink, owned here until replaced.
 */
#include "platform/audio/Haptics.h"

#include <algorithm>

namespace upshot {

namespace {
std::unique_ptr<HapticsSink>& TheSink() {
    // Created on first use, whatever the order of static initialisation.
    static std::unique_ptr<HapticsSink> sink;
    return sink;
}
}  // namespace

void Haptics::Vibrate(float strength, int milliseconds) {
    if (auto& sink = TheSink(); sink && milliseconds > 0)
        sink->Vibrate(std::clamp(strength, 0.0f, 1.0f), milliseconds);
}

void Haptics::SetSink(std::unique_ptr<HapticsSink> sink) {
    // The previous sink, if any, is destroyed here.
    TheSink() = std::move(sink);
}

bool Haptics::HasSink() {
    return TheSink() != nullptr;
}

}  // namespace upshot
