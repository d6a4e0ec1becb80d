#include "platform/sdl/SdlApp.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "platform/Log.h"
#include "platform/Sharing.h"
#include "platform/Storage.h"
#include "platform/StoredEntryCheck.h"
#include "platform/audio/Haptics.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/DeviceHaptics.h"
#include "platform/sdl/EventTranslator.h"
#include "platform/sdl/GlContext.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneRenderer.h"

namespace upshot::sdl {

namespace {

int s_lastDrawCalls = 0;

/// The longest frame the engine is stepped by: after a stall (a dragged window, a breakpoint,
/// a pause) the game carries on instead of jumping ahead.
constexpr float kMaxFrameSeconds = 1.0f / 20.0f;

#ifdef __EMSCRIPTEN__
/// The most canvas pixels per CSS pixel the page draws.
constexpr double kMaxPixelRatio = 2.0;
#endif

#ifndef __EMSCRIPTEN__
bool NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
#endif

const char* GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "?";
}

}  // namespace

bool DisplayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // a page always has its canvas
#else
    return NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY");
#endif
}

#ifdef __EMSCRIPTEN__
namespace {

std::function<void()> s_afterMount;
uint64_t s_changesWritten = 0;

}  // namespace

// BrowserPage.js
extern "C" void upshot_mount_persistent_folder(const char* dir);
extern "C" void upshot_write_persistent_folder();
extern "C" void upshot_first_frame_drawn();

extern "C" EMSCRIPTEN_KEEPALIVE void upshot_web_folder_loaded() {
    s_changesWritten = Storage::ChangeCount();
    if (auto then = std::move(s_afterMount)) then();
}

/// The verdict of the save folder's rules on one stored entry (BrowserSaves.js restores only
/// what they accept). The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* upshot_web_check_stored_entry(const char* root,
                                                                          const char* entry) {
    static std::string answer;
    answer = StoredEntryCheck::Check(root, entry).ToJson();
    return answer.c_str();
}

/// Another tab of the game holds the saved data: this one plays on without saving.
extern "C" EMSCRIPTEN_KEEPALIVE void upshot_web_saves_refused() {
    Storage::RefuseSaves("the game is open in another tab");
}

/// The write-back to IndexedDB failed (`quota` 1: the storage is full; 0: another failure) or,
/// with -1, succeeded again.
extern "C" EMSCRIPTEN_KEEPALIVE void upshot_web_write_back_failed(int quota) {
    Storage::ReportWriteBackProblem(quota < 0    ? ""
                                    : quota == 1 ? "storage full"
                                                 : "the browser's storage can't be written");
}

namespace {

/// Writes the persistent folder back to IndexedDB when a file changed since the last write.
void WritePersistentFolder() {
    const uint64_t changes = Storage::ChangeCount();
    if (changes == s_changesWritten) return;
    s_changesWritten = changes;
    upshot_write_persistent_folder();
}

}  // namespace

void MountPersistentFolder(const std::string& dir, std::function<void()> then) {
    s_afterMount = std::move(then);
    upshot_mount_persistent_folder(dir.c_str());
}

Vec2 ViewToPage(Vec2 p) {
    int canvasWidth = 0, canvasHeight = 0;
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_canvas_element_size("#canvas", &canvasWidth, &canvasHeight);
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    if (canvasWidth <= 0 || canvasHeight <= 0) return {0, 0};
    const render::Letterbox view = render::Letterbox::Fit(canvasWidth, canvasHeight);
    return {float((double(view.x) + p.x) * cssWidth / canvasWidth),
            float((double(canvasHeight - view.y) - p.y) * cssHeight / canvasHeight)};
}
#endif

int LastFrameDrawCalls() {
    return s_lastDrawCalls;
}

/// The window's frame loop, one frame per call, so that the desktop can run it in a loop of its
/// own while the browser calls it from its animation frames.
class WindowLoop {
public:
    WindowLoop(Engine& engine, const WindowOptions& options)
        : _engine(engine), _context(ContextOptions(options)) {
        if (!_context.Ok()) return;
        if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
            Log::Warning(std::string("window: no vsync: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(_context.Window(), 90, 160);
        _renderer = std::make_unique<SceneRenderer>(options.fontDir);
        if (!_renderer->Ok()) return;
        Log::Info(std::string("window: OpenGL ES context: ") + GlString(GL_VERSION) + ", " +
                  GlString(GL_RENDERER));

        // Vsync paces the loop on a real display; where the swap returns at once (no vsync, or
        // a virtual display) the loop waits out the rest of a display refresh instead.
        SDL_DisplayMode mode;
        int refresh = 60;
        if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(_context.Window()), &mode) == 0 &&
            mode.refresh_rate > 0)
            refresh = mode.refresh_rate;
        _minFrameSeconds = 1.0 / double(std::clamp(refresh, 30, 240));
        _frequency = double(SDL_GetPerformanceFrequency());
        _last = SDL_GetPerformanceCounter();
        _mixer = options.mixer;
        if (_mixer) _audio = std::make_unique<AudioDevice>(*_mixer);
        Haptics::SetSink(OpenDeviceHaptics());
        _ok = true;
    }

    ~WindowLoop() { Haptics::SetSink(nullptr); }

    bool Ok() const { return _ok; }
    bool Running() const { return _running; }

    /// Takes the window's events, steps the engine by the real time since the last frame and
    /// draws when the picture changed. Returns false once the window was closed.
    bool Frame() {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        FitCanvas();
        const Int2 drawable = _context.DrawableSize();
        const render::Letterbox view = render::Letterbox::Fit(drawable.x, drawable.y);
        _events.SetGeometry(_context.WindowSize(), view);

        bool exposed = drawable.x != _lastDrawable.x || drawable.y != _lastDrawable.y;
        _lastDrawable = drawable;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                exposed = true;
            switch (_events.Translate(e, _engine.InputEvents())) {
                case WindowAction::Quit:
                    _running = false;
                    break;
                case WindowAction::ToggleFullscreen:
                    _fullscreen = !_fullscreen;
                    _context.SetFullscreen(_fullscreen);
                    break;
                // The engine keeps stepping without focus: the game hears it through the input
                // state, stops its own time and shows its pause, which animates on real time.
                case WindowAction::Pause:
                    _paused = true;
                    _engine.InputEvents().SetFocused(false);
                    if (_audio) _audio->SetPaused(true);
                    break;
                case WindowAction::Resume:
                    _paused = false;
                    _engine.InputEvents().SetFocused(true);
                    if (_audio) _audio->SetPaused(false);
                    exposed = true;
                    break;
                case WindowAction::None:
                    break;
            }
        }
        if (_engine.QuitRequested()) _running = false;
        if (!_running) return false;

        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt =
            std::clamp(float(double(now - _last) / _frequency), 0.0f, kMaxFrameSeconds);
        _last = now;
        _engine.InputEvents().SetScreenSize(view.ViewSize());
        _engine.Step(dt);
        if (_audio) _audio->Pump();  // this frame's sounds, in a page
        if (_engine.QuitRequested()) _running = false;

        // A picture that still stands is not drawn again: at rest the window only steps the
        // engine, which takes microseconds, and waits for events in between.
        const bool changed = _renderer->Collect(_engine, view);
        _drew = changed || exposed;
        if (_drew) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            s_lastDrawCalls = _renderer->Draw(view);
            _context.Swap();
            ++_framesDrawn;
            if (!_reported) {
                _reported = true;
#ifdef __EMSCRIPTEN__
                upshot_first_frame_drawn();
#endif
                Log::Info("window: " + std::to_string(view.width) + " x " +
                          std::to_string(view.height) + " view, " +
                          std::to_string(s_lastDrawCalls) + " draw calls per frame (" +
                          std::to_string(_renderer->LastDrawList().boxes.size()) +
                          " boxes in one instanced call)");
            }
        }
        // Sounds left to synthesise (a page has no worker thread for them) are rendered one a
        // frame once the first picture stands, so that neither waits for the other.
        if (_reported && _mixer) _mixer->RenderPending();
#ifdef __EMSCRIPTEN__
        WritePersistentFolder();
#endif
        _frameSeconds = double(SDL_GetPerformanceCounter() - frameStart) / _frequency;
        return true;
    }

    /// Desktop only: waits until the next frame is due. A picture at rest (a window without
    /// focus once its pause has faded in) sleeps in the event queue, so the first input wakes it
    /// at once.
    void WaitForNextFrame() {
        if (_paused && !_drew) {
            SDL_WaitEventTimeout(nullptr, 100);
        } else if (_frameSeconds < _minFrameSeconds) {
            const int ms = int((_minFrameSeconds - _frameSeconds) * 1000.0);
            if (!_drew)
                SDL_WaitEventTimeout(nullptr, std::max(ms, 1));
            else
                SDL_Delay(Uint32(ms));
        }
    }

    long FramesDrawn() const {
        return _framesDrawn;
    }

private:
    static GlContext::Options ContextOptions(const WindowOptions& options) {
        GlContext::Options o;
        o.title = options.title;
        o.width = std::max(options.width, 90);
        o.height = std::max(options.height, 160);
        return o;
    }

    /// In a page the canvas is laid out by the page (it fills the screen); the window follows
    /// the canvas's size. A desktop window is sized by its user and needs nothing here.
    void FitCanvas() {
#ifdef __EMSCRIPTEN__
        double cssWidth = 0, cssHeight = 0;
        if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != 0) return;
        const Int2 size{std::max(int(cssWidth), 90), std::max(int(cssHeight), 160)};
        const Int2 current = _context.WindowSize();
        if (size.x != current.x || size.y != current.y)
            SDL_SetWindowSize(_context.Window(), size.x, size.y);
        // Sharp on a phone's dense screen, but not at any cost: above two pixels per CSS pixel
        // a weak phone's GPU fills three times the pixels for little visible gain.
        const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
        const Int2 pixels{int(std::lround(size.x * ratio)), int(std::lround(size.y * ratio))};
        int width = 0, height = 0;
        emscripten_get_canvas_element_size("#canvas", &width, &height);
        if (width != pixels.x || height != pixels.y)
            emscripten_set_canvas_element_size("#canvas", pixels.x, pixels.y);
#endif
    }

    Engine& _engine;
    GlContext _context;
    std::unique_ptr<SceneRenderer> _renderer;
    std::unique_ptr<AudioDevice> _audio;
    Mixer* _mixer = nullptr;
    EventTranslator _events;
    bool _ok = false, _running = true, _paused = false, _fullscreen = false, _reported = false;
    bool _drew = false;
    long _framesDrawn = 0;
    double _frequency = 1, _minFrameSeconds = 1.0 / 60.0, _frameSeconds = 0;
    Uint64 _last = 0;
    Int2 _lastDrawable{0, 0};
};

#ifdef __EMSCRIPTEN__
extern "C" int upshot_page_share(const char* text);  // BrowserPage.js
#endif

namespace {

std::string ShareFromWindow(const std::string& text, const std::string& link) {
#ifdef __EMSCRIPTEN__
    switch (upshot_page_share(text.c_str())) {
        case 1:
            return "Shared";
        case 2:
            return "Link copied";
        default:
            Log::Info("share: " + link);
            return "Sharing is not available here";
    }
#else
    // The desktop has no share sheet: the link goes to the clipboard and to the terminal.
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warning(std::string("share: the clipboard refused the link: ") + SDL_GetError());
        return "Link printed";
    }
    (void)link;
    return "Link copied";
#endif
}

}  // namespace

int RunWindowed(Engine& engine, const WindowOptions& options) {
    Sharing::SetHandler(ShareFromWindow);
#ifdef __EMSCRIPTEN__
    // The browser owns the frame loop: the loop lives for the life of the page and is called
    // from its animation frames, which also pace it. The engine must outlive the page too.
    auto* loop = new WindowLoop(engine, options);
    if (!loop->Ok()) return 1;
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<WindowLoop*>(arg);
            if (!l->Frame()) emscripten_cancel_main_loop();
        },
        loop, 0, 0);
    return 0;
#else
    WindowLoop loop(engine, options);
    if (!loop.Ok()) return 1;
    const Uint64 start = SDL_GetPerformanceCounter();
    while (loop.Frame()) loop.WaitForNextFrame();
    const double seconds =
        double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    Log::Info("window: closed after " + std::to_string(loop.FramesDrawn()) + " frames drawn in " +
              std::to_string(int(seconds)) + " s");
    return 0;
#endif
}

bool RenderScreenshot(Engine& engine, const std::string& pngPath, const std::string& fontDir,
                      int width, int height) {
    OffscreenRenderer offscreen(width, height, fontDir);
    if (!offscreen.Ok()) {
        Log::Error("screenshot: no offscreen GL context; nothing written to " + pngPath);
        return false;
    }
    s_lastDrawCalls = offscreen.Render(engine);
    return offscreen.WritePng(pngPath);
}

}  // namespace upshot::sdl
