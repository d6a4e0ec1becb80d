#pragma once
/// Turns SDL events into the engine's input: the left mouse button or the first finger drives
/// the primary pointer in view pixels (origin bottom left), keys become named keys, and window
/// events become actions of the frame loop (quit, fullscreen, pause, resume). The mouse moves
/// the pointer position with no button held too; a finger moves it only while it touches.

#include <SDL.h>

#include "platform/Input.h"
#include "platform/render/Letterbox.h"

namespace upshot::sdl {

enum class WindowAction { None, Quit, ToggleFullscreen, Pause, Resume };

class EventTranslator {
public:
    /// The window's size in screen coordinates (mouse events) and where the view lies in the
    /// drawable (HiDPI drawables have more pixels than the window has coordinates).
    void SetGeometry(Int2 windowSize, const render::Letterbox& view);
    const render::Letterbox& View() const { return _view; }

    /// Feeds one event to `input`; returns what the frame loop must do about it.
    WindowAction Translate(const SDL_Event& event, InputQueue& input);

    /// Ends a held press where it was (the window lost focus in the middle of a drag).
    void ReleasePointer(InputQueue& input);
    bool PointerHeld() const { return _source != Source::None; }

    /// The named key of an SDL key code, Key::None for the rest.
    static Key KeyFromKeycode(SDL_Keycode code);

    /// Mouse coordinates (screen coordinates of the window) in view pixels.
    Vec2 MouseToView(int x, int y) const;
    /// Touch coordinates (fractions of the window) in view pixels.
    Vec2 FingerToView(float x, float y) const;

private:
    enum class Source { None, Mouse, Touch };
    void Press(Source source, Vec2 viewPoint, InputQueue& input);

    Int2 _windowSize{1, 1};
    render::Letterbox _view;
    Source _source = Source::None;
    SDL_FingerID _finger = 0;
    Vec2 _last{0, 0};
};

}  // namespace upshot::sdl
