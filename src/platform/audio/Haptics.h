#pragma once
/// Vibration where the device has it. The backend installs a sink (a rumbling game controller
/// or haptic device on the desktop, the browser's vibration call in a page); without one a
/// vibration does nothing.

#include <memory>

namespace upshot {

class HapticsSink {
public:
    virtual ~HapticsSink() = default;
    /// One short vibration: `strength` 0 to 1 for `milliseconds`.
    virtual void Vibrate(float strength, int milliseconds) = 0;
};

class Haptics {
public:
    /// Vibrates through the installed sink; nothing without one.
    static void Vibrate(float strength, int milliseconds);
    /// Installs a sink (the backend, a test's fake); nullptr removes it.
    static void SetSink(std::unique_ptr<HapticsSink> sink);
    static bool HasSink();
};

}  // namespace upshot
