#include "platform/sdl/GlContext.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
// BrowserPage.js: 1 keeps the canvas's pixel size while SDL makes its window, 0 ends that.
extern "C" void upshot_canvas_hold(int hold);
#endif

namespace upshot::sdl {

namespace {

/// SDL's video drivers that draw where nobody sees: it falls back to them when the display it
/// was given does not answer.
bool InvisibleVideoDriver(const char* driver) {
    return driver &&
           (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

/// False only where the window is known to have no window manager to ask for full screen: an
/// X11 display without an EWMH manager (none sets _NET_SUPPORTING_WM_CHECK on the root).
bool WindowManagerAnswers(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(UPSHOT_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &items, &after, &data);
    const bool found = status == Success && data != nullptr && items > 0;
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

/// True when the user named `driver` in SDL_VIDEODRIVER.
bool VideoDriverAsked(const char* driver) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && driver && SDL_strcasestr(asked, driver) != nullptr;
}

}  // namespace

GlContext::GlContext(const Options& options) {
    // On X11 SDL would load GLX only to ask it about ES contexts before it turns to EGL anyway,
    // starting the GL driver twice (a tenth of a second of a software driver's start-up): EGL
    // first, GLX only where EGL gives no context.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (!StartVideo(options)) return;
    std::string error;
    if (!CreateWindowAndContext(options, {"1"}, error)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        _videoInitialised = false;
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        if (!StartVideo(options)) return;
        CreateWindowAndContext(options, {"1", "0"}, error);
    }
    if (!_context) {
        Log::Error("window: cannot create an OpenGL ES 3.0 context: " + error);
        return;
    }
    SDL_GL_MakeCurrent(_window, _context);
}

bool GlContext::StartVideo(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("window: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    _videoInitialised = true;
    // A window nobody can see is a game that runs unseen until it is killed: refused, unless
    // the driver was asked for by name (or the window is the hidden carrier of offscreen work).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!options.hidden && InvisibleVideoDriver(driver) && !VideoDriverAsked(driver)) {
        Log::Error(std::string("window: no display answers (SDL fell back to its ") + driver +
                   " video driver, which shows nothing); check DISPLAY and WAYLAND_DISPLAY, or "
                   "run `upshot --headless --autoplay 100`");
        return false;
    }
    return true;
}

bool GlContext::CreateWindowAndContext(const Options& options,
                                       std::initializer_list<const char*> esDrivers,
                                       std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

    // On X11 an ES context made through EGL matches the library the GLES entry points dispatch
    // through; the desktop GL driver's ES profile is the fallback. Multisampling first, since
    // some drivers refuse it.
    for (const char* esDriver : esDrivers) {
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
#ifdef __EMSCRIPTEN__
            // The page may have made the canvas's context already at its final size: SDL's
            // window is made without resizing it on the way.
            upshot_canvas_hold(1);
#endif
            _window =
                SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
#ifdef __EMSCRIPTEN__
            upshot_canvas_hold(0);
#endif
            if (_window) {
                _context = SDL_GL_CreateContext(_window);
                if (_context) return true;
                error = SDL_GetError();
                SDL_DestroyWindow(_window);
                _window = nullptr;
            } else {
                error = SDL_GetError();
            }
            if (samples == 0) break;
        }
    }
    return false;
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

void GlContext::SetFullscreen(bool fullscreen) {
    if (!_window) return;
    if (!fullscreen) {
        if (!_coveringDisplay) {
            SDL_SetWindowFullscreen(_window, 0);
            return;
        }
        _coveringDisplay = false;
        SDL_SetWindowBordered(_window, SDL_TRUE);
        SDL_SetWindowSize(_window, _windowedSize.x, _windowedSize.y);
        SDL_SetWindowPosition(_window, _windowedPosition.x, _windowedPosition.y);
        return;
    }
    if (WindowManagerAnswers(_window)) {
        SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(_window), &bounds) != 0) return;
    SDL_GetWindowPosition(_window, &_windowedPosition.x, &_windowedPosition.y);
    SDL_GetWindowSize(_window, &_windowedSize.x, &_windowedSize.y);
    _coveringDisplay = true;
    SDL_SetWindowBordered(_window, SDL_FALSE);
    SDL_SetWindowPosition(_window, bounds.x, bounds.y);
    SDL_SetWindowSize(_window, bounds.w, bounds.h);
}

void GlContext::Swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

}  // namespace upshot::sdl
