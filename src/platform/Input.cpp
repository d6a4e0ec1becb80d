#include "platform/Input.h"

namespace upshot {

void InputQueue::PointerDown(Vec2 position) {
    _pending.pointerPosition = position;
    if (!_down) _pending.pointerPressed = true;
    _down = true;
}

void InputQueue::PointerMove(Vec2 position) {
    _pending.pointerPosition = position;
}

void InputQueue::PointerUp(Vec2 position) {
    _pending.pointerPosition = position;
    if (_down) _pending.pointerReleased = true;
    _down = false;
}

void InputQueue::KeyDown(Key key) {
    _pending.keysPressed.insert(key);
}
void InputQueue::SetScreenSize(Vec2 size) {
    _pending.screenSize = size;
}

InputState InputQueue::Snapshot() {
    InputState s = _pending;
    // A press and release between two frames still shows both edges; held follows the last
    // event, except that a press is always held for the frame it is reported in.
    s.pointerHeld = _down || s.pointerPressed;
    if (s.pointerPressed && s.pointerReleased && !_down) {
        // Tap within one frame: report the press now and the release next frame.
        s.pointerReleased = false;
        _pending.pointerReleased = true;
        _pending.pointerPressed = false;
        _pending.keysPressed.clear();
        return s;
    }
    _pending.pointerPressed = false;
    _pending.pointerReleased = false;
    _pending.keysPressed.clear();
    return s;
}

namespace {
struct KeyNameEntry {
    Key key;
    const char* name;
};
constexpr KeyNameEntry kKeyNames[] = {{Key::Escape, "Escape"}, {Key::Back, "Back"},
                                      {Key::F11, "F11"},       {Key::Space, "Space"},
                                      {Key::Return, "Return"}, {Key::H, "H"}};
}  // namespace

Key KeyFromName(const std::string& name) {
    for (auto& e : kKeyNames)
        if (name == e.name) return e.key;
    return Key::None;
}

const char* KeyName(Key key) {
    for (auto& e : kKeyNames)
        if (e.key == key) return e.name;
    return "None";
}

}  // namespace upshot
