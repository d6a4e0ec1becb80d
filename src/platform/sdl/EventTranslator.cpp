/*
 * Routes SDL events into the input queue, back to the frame loop as a WindowAction, or both. One
 * source at a time, mouse or finger, holds the pointer: _source records which from an accepted
 * press until its release, and presses of the other are dropped meanwhile. _last keeps the newest
 * view position so that a press can be ended without a release event. SetGeometry must follow a
 * change of window or drawable size, as the coordinate mapping rests on it.
 */
#include "platform/sdl/EventTranslator.h"

namespace upshot::sdl {

void EventTranslator::SetGeometry(Int2 windowSize, const render::Letterbox& view) {
    // At least 1 each way, since MouseToView divides by this size.
    _windowSize = {windowSize.x > 0 ? windowSize.x : 1, windowSize.y > 0 ? windowSize.y : 1};
    _view = view;
}

// A window 800 wide over a drawable 1600 wide gives a scale of 2, so x = 10 becomes (10 + 0.5) * 2
// = 21 drawable pixels before ToView.
Vec2 EventTranslator::MouseToView(int x, int y) const {
    const float sx = float(_view.drawableWidth) / float(_windowSize.x);
    const float sy = float(_view.drawableHeight) / float(_windowSize.y);
    // The centre of the pointed-at pixel, so a click maps the same way at every DPI.
    return _view.ToView({(float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy});
}

Vec2 EventTranslator::FingerToView(float x, float y) const {
    return _view.ToView({x * float(_view.drawableWidth), y * float(_view.drawableHeight)});
}

// A refused press leaves _source at None, so its later release sends nothing.
void EventTranslator::Press(Source source, Vec2 p, InputQueue& input) {
    // A press in the black bars is outside the game; moves and releases are not clipped so a
    // drag that leaves the view still ends.
    if (!_view.Contains(p)) return;
    _source = source;
    _last = p;
    input.PointerDown(p);
}

// Clears _source, so a real button or finger release that arrives later finds no held press and
// sends no second PointerUp.
void EventTranslator::ReleasePointer(InputQueue& input) {
    if (_source == Source::None) return;
    _source = Source::None;
    input.PointerUp(_last);
}

// Goes by key code, not physical position, so H follows the keyboard layout; the keypad's Enter
// and digits count as the main ones.
Key EventTranslator::KeyFromKeycode(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_F11:
            return Key::F11;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_h:
            return Key::H;
        case SDLK_1:
        case SDLK_KP_1:
            return Key::Digit1;
        case SDLK_2:
        case SDLK_KP_2:
            return Key::Digit2;
        case SDLK_4:
        case SDLK_KP_4:
            return Key::Digit4;
        default:
            return Key::None;
    }
}

WindowAction EventTranslator::Translate(const SDL_Event& e, InputQueue& input) {
    switch (e.type) {
        case SDL_QUIT:
            return WindowAction::Quit;

        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return WindowAction::Quit;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:  // a page in a background tab
                    // The release may never reach a window without focus, so the press is ended
                    // before the pause.
                    ReleasePointer(input);
                    return WindowAction::Pause;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    return WindowAction::Resume;
                default:
                    return WindowAction::None;
            }

        case SDL_APP_WILLENTERBACKGROUND:
            ReleasePointer(input);
            return WindowAction::Pause;
        case SDL_APP_DIDENTERFOREGROUND:
            return WindowAction::Resume;

        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events drive those.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (_source == Source::None)
                Press(Source::Mouse, MouseToView(e.button.x, e.button.y), input);
            break;
        case SDL_MOUSEMOTION:
            // A mouse has a position without a button held (the recording hand follows it); a
            // finger has none while it does not touch, so a held finger keeps the pointer.
            if (e.motion.which == SDL_TOUCH_MOUSEID || _source == Source::Touch) break;
            _last = MouseToView(e.motion.x, e.motion.y);
            input.PointerMove(_last);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (_source != Source::Mouse) break;
            _last = MouseToView(e.button.x, e.button.y);
            _source = Source::None;
            input.PointerUp(_last);
            break;

        case SDL_FINGERDOWN:
            // Finger events that SDL makes from the mouse are skipped, as are further fingers
            // while one is down; a second finger does not take over when the first lifts.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || _source != Source::None) break;
            _finger = e.tfinger.fingerId;
            Press(Source::Touch, FingerToView(e.tfinger.x, e.tfinger.y), input);
            break;
        case SDL_FINGERMOTION:
            if (_source != Source::Touch || e.tfinger.fingerId != _finger) break;
            _last = FingerToView(e.tfinger.x, e.tfinger.y);
            input.PointerMove(_last);
            break;
        case SDL_FINGERUP:
            if (_source != Source::Touch || e.tfinger.fingerId != _finger) break;
            _last = FingerToView(e.tfinger.x, e.tfinger.y);
            _source = Source::None;
            input.PointerUp(_last);
            break;

        case SDL_KEYDOWN: {
            // Auto-repeat is dropped, so a held key counts as one press.
            if (e.key.repeat) break;
            const Key key = KeyFromKeycode(e.key.keysym.sym);
            if (key != Key::None) input.KeyDown(key);
            // F11 reaches both sides: the input queue gets the key and the frame loop the action.
            if (key == Key::F11) return WindowAction::ToggleFullscreen;
            break;
        }
        default:
            break;
    }
    return WindowAction::None;
}

}  // namespace upshot::sdl
