#include "platform/Input.h"

namespace upshot {

namespace {
// A pointer event of a frame beyond this many only moves the last sample: a flood of events
// cannot grow a frame's input without bound.
constexpr size_t kMaxPathSamples = 256;

void AddSample(std::vector<Vec2>& path, Vec2 position) {
    if (path.size() < kMaxPathSamples)
        path.push_back(position);
    else
        path.back() = position;
}
}  // namespace

void InputQueue::PointerDown(Vec2 position) {
    _pending.PointerPosition = position;
    if (!_down) {
        _pending.PointerPressed = true;
        // A new stroke: the samples of one released earlier in this frame are not part of it.
        _pending.PointerPath.clear();
    }
    AddSample(_pending.PointerPath, position);
    _down = true;
}

void InputQueue::PointerMove(Vec2 position) {
    _pending.PointerPosition = position;
    if (_down) AddSample(_pending.PointerPath, position);
}

void InputQueue::PointerUp(Vec2 position) {
    _pending.PointerPosition = position;
    if (_down) {
        _pending.PointerReleased = true;
        AddSample(_pending.PointerPath, position);
    }
    _down = false;
}

void InputQueue::KeyDown(Key key) {
    _pending.KeysPressed.insert(key);
}
void InputQueue::SetScreenSize(Vec2 size) {
    _pending.ScreenSize = size;
}

void InputQueue::SetScreenMetrics(const ScreenMetrics& metrics) {
    _pending.Screen = metrics;
    _pending.ScreenSize = metrics.Size;
}

void InputQueue::SetFocused(bool focused) {
    if (!focused) _pending.FocusLost = true;
    _pending.Focused = focused;
}

InputState InputQueue::Snapshot() {
    InputState s = _pending;
    // A press and release between two frames still shows both edges; held follows the last
    // event, except that a press is always held for the frame it is reported in.
    s.PointerHeld = _down || s.PointerPressed;
    if (s.PointerPressed && s.PointerReleased && !_down) {
        // Tap within one frame: report the press now and the release next frame.
        s.PointerReleased = false;
        _pending.PointerReleased = true;
        _pending.PointerPressed = false;
        _pending.PointerPath.assign(1, s.PointerPosition);
        _pending.KeysPressed.clear();
        _pending.FocusLost = false;
        return s;
    }
    _pending.PointerPressed = false;
    _pending.PointerReleased = false;
    _pending.PointerPath.clear();
    _pending.KeysPressed.clear();
    _pending.FocusLost = false;
    return s;
}

namespace {
struct KeyNameEntry {
    Key key;
    const char* name;
};
constexpr KeyNameEntry kKeyNames[] = {
    {Key::Escape, "Escape"}, {Key::Back, "Back"},     {Key::F11, "F11"},
    {Key::Space, "Space"},   {Key::Return, "Return"}, {Key::H, "H"},
    {Key::Digit1, "1"},      {Key::Digit2, "2"},      {Key::Digit4, "4"}};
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
