#include "platform/sdl/GlContext.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/Log.h"

namespace upshot::sdl {

GlContext::GlContext(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("window: cannot start SDL video: ") + SDL_GetError());
        return;
    }
    _videoInitialised = true;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

    // On X11 an ES context made through EGL matches the library the GLES entry points dispatch
    // through; the desktop GL driver's ES profile is the fallback. Multisampling first, since
    // some drivers refuse it.
    std::string error;
    for (const char* esDriver : {"1", "0"}) {
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, esDriver);
        for (int samples : {options.samples, 0}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
            _window =
                SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
            if (_window) {
                _context = SDL_GL_CreateContext(_window);
                if (_context) break;
                error = SDL_GetError();
                SDL_DestroyWindow(_window);
                _window = nullptr;
            } else {
                error = SDL_GetError();
            }
            if (samples == 0) break;
        }
        if (_context) break;
    }
    if (!_context) {
        Log::Error("window: cannot create an OpenGL ES 3.0 context: " + error);
        return;
    }
    SDL_GL_MakeCurrent(_window, _context);
}

GlContext::~GlContext() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (_videoInitialised) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing else of SDL in use, shut it down fully: that also closes its D-Bus link.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
}

Int2 GlContext::WindowSize() const {
    Int2 s{0, 0};
    if (_window) SDL_GetWindowSize(_window, &s.x, &s.y);
    return s;
}

Int2 GlContext::DrawableSize() const {
    Int2 s{0, 0};
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas's pixels itself (the window loop caps them), which SDL does not
    // see; the canvas is what WebGL draws into.
    if (_window) emscripten_get_canvas_element_size("#canvas", &s.x, &s.y);
#else
    if (_window) SDL_GL_GetDrawableSize(_window, &s.x, &s.y);
#endif
    return s;
}

void GlContext::Swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

}  // namespace upshot::sdl
