#pragma once
/// The input state of one frame, filled by the backend (or a test) and snapshotted by the frame
/// loop. The primary pointer is the left mouse button or the first touch.

#include <set>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/ScreenLayout.h"

namespace upshot {

/// Keys the game knows by name.
enum class Key { None, Escape, Back, F11, Space, Return, H, Digit1, Digit2, Digit4 };

/// What the game reads during a frame.
struct InputState {
    Vec2 PointerPosition{0, 0};  ///< pixels, origin at the bottom left
    /// Every position the primary pointer took while down since the previous frame, oldest
    /// first: the press position first, the release position last. A fast stroke gives several
    /// a frame, and a press and a move in one frame keep both.
    std::vector<Vec2> PointerPath;
    bool PointerHeld = false;
    bool PointerPressed = false;   ///< went down this frame
    bool PointerReleased = false;  ///< went up this frame
    std::set<Key> KeysPressed;     ///< went down this frame
    Vec2 ScreenSize{1080, 1920};   ///< pixels
    /// The screen's shape beyond its size (pixel density, insets), when the backend knows it;
    /// unknown metrics keep the fixed portrait framing (headless runs).
    ScreenMetrics Screen;
    /// False while the window has lost focus or is hidden (a page in a background tab, an app
    /// sent to the background): the backend keeps stepping so the game can show its pause.
    bool Focused = true;
    /// Focus was lost since the previous frame (also when it came back before this frame, as
    /// a page hidden and shown again between two animation frames does).
    bool FocusLost = false;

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
    /// The whole screen as the window or the page sees it; sets the screen size too.
    void SetScreenMetrics(const ScreenMetrics& metrics);
    /// Whether the window has the player's attention; kept until changed.
    void SetFocused(bool focused);

    /// The state of the frame that starts now; pressed and released flags last one frame.
    InputState Snapshot();

private:
    InputState _pending;
    bool _down = false;
};

Key KeyFromName(const std::string& name);
const char* KeyName(Key key);

}  // namespace upshot
