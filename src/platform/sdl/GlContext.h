#pragma once
/// An SDL window with an OpenGL ES 3.0 context current on it: the visible game window, or a
/// small hidden one that only carries the context for offscreen rendering.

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
        int samples = 4;  ///< multisampling of the window's own framebuffer
    };

    /// Creates the window and the context; on failure Ok() is false and the reason is logged.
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

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _videoInitialised = false;
};

}  // namespace upshot::sdl
