#pragma once
/// The input state of one frame, filled by the backend (or a test) and snapshotted by the frame
/// loop. The primary pointer is the left mouse button or the first touch.

#include <set>
#include <string>

#include "platform/Math.h"

namespace upshot {

/// Keys the game knows by name.
enum class Key { None, Escape, Back, F11, Space, Return, H };

/// What the game reads during a frame.
struct InputState {
    Vec2 PointerPosition{0, 0};  ///< pixels, origin at the bottom left
    bool PointerHeld = false;
    bool PointerPressed = false;   ///< went down this frame
    bool PointerReleased = false;  ///< went up this frame
    std::set<Key> KeysPressed;     ///< went down this frame
    Vec2 ScreenSize{1080, 1920};   ///< pixels

    bool KeyPressed(Key k) const { return KeysPressed.count(k) != 0; }
};

/// Collects events between frames; the frame loop turns them into the next InputState.
class InputQueue {
public:
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void KeyDown(Key key);
    void SetScreenSize(Vec2 size);

    /// The state of the frame that starts now; pressed and released flags last one frame.
    InputState Snapshot();

private:
    InputState _pending;
    bool _down = false;
};

Key KeyFromName(const std::string& name);
const char* KeyName(Key key);

}  // namespace upshot
