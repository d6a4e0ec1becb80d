#pragma once
/// An SDL window with an OpenGL ES 3.0 context current on it: the visible game window, or a
/// small hidden one that only carries the context for offscreen rendering.

#include <initializer_list>
#include <string>

#include "platform/Math.h"

struct SDL_Window;

namespace upshot::sdl {

class GlContext {
public:
    struct Options {
        std::string title = "Upshot";
        int width = 540, height = 960;  ///< screen coordinates
        bool hidden = false;
        bool resizable = true;
        /// Multisampling of the window's own framebuffer. The game's window leaves it off and
        /// draws into a multisampled framebuffer of its own (MultisampleTarget) from its second
        /// frame on: asking for it here costs a software GL a tenth of a second at the start.
        int samples = 0;
    };

    /// Creates the window and the context; on failure Ok() is false and the reason is logged.
    /// A visible window on SDL's offscreen or dummy video driver (where SDL lands when the
    /// display does not answer) is refused unless SDL_VIDEODRIVER names that driver.
    explicit GlContext(const Options& options);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool Ok() const { return _context != nullptr; }
    SDL_Window* Window() const { return _window; }
    /// Size of the window in screen coordinates and of its drawable in pixels (larger on HiDPI).
    Int2 WindowSize() const;
    Int2 DrawableSize() const;
    void Swap();
    /// Shows the window over its whole display, or back as it was. Where a window manager
    /// runs, it is asked (as SDL does); without one nobody would answer while SDL believed
    /// the window full-screen, so the window is made borderless and covers the display itself.
    void SetFullscreen(bool fullscreen);

private:
    /// Starts SDL's video; false (logged) when it cannot start or only on a driver that shows
    /// nothing.
    bool StartVideo(const Options& options);
    /// Makes the window and its context with each ES driver choice in turn; false with `error`.
    bool CreateWindowAndContext(const Options& options,
                                std::initializer_list<const char*> esDrivers, std::string& error);

    SDL_Window* _window = nullptr;
    bool _coveringDisplay = false;  ///< full screen by our own hand (no window manager)
    Int2 _windowedPosition{0, 0}, _windowedSize{0, 0};
    void* _context = nullptr;
    bool _videoInitialised = false;
};

}  // namespace upshot::sdl
