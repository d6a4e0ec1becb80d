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

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Sharing.h"
#include "platform/Storage.h"
#include "platform/StoredEntryCheck.h"
#include "platform/audio/Haptics.h"
#include "platform/render/Multisampling.h"
#include "platform/render/ResolutionController.h"
#include "platform/render/RestDetector.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/DeviceHaptics.h"
#include "platform/sdl/EventTranslator.h"
#include "platform/sdl/GlContext.h"
#include "platform/sdl/MultisampleTarget.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneRenderer.h"

namespace upshot::sdl {

namespace {

int s_lastDrawCalls = 0;

/// The longest frame the engine is stepped by: after a stall (a dragged window, a breakpoint,
/// a pause) the game carries on instead of jumping ahead.
constexpr float kMaxFrameSeconds = 1.0f / 20.0f;

/// How often a window at rest (its picture unchanged for a while, no input) wakes to step the
/// game and look whether its picture changed: often enough for the game's timers (a hint that
/// ends, a popup that comes) to show within a quarter of a second, seldom enough to leave a
/// phone's processor asleep in between. Input wakes it at once.
constexpr double kRestTickSeconds = 0.25;
/// The most game time one frame after a rest catches up (a hidden page's timers may stall).
constexpr double kMaxRestCatchUpSeconds = 1.0;

#ifdef __EMSCRIPTEN__
/// A piece of the sounds' synthesis in a page's idle time, in samples of work: a few
/// milliseconds of a phone's main thread (the music loop is about 7 million of them).
constexpr long kSynthesisPiece = 32768;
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

namespace {
/// A clip that does not loop still plays while game time runs (a popup holding still before it
/// leaves): the picture will change again on its own, at the display's rate, not a rest's ticks.
bool AnimationHolding(const Engine& engine) {
    if (!(engine.Time().TimeScale > 0)) return false;  // paused: nothing moves on its own
    return Animator::AnyAnimating(engine);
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
extern "C" void upshot_read_screen(double* out);
extern "C" void upshot_watch_screen(int* flag);
extern "C" void upshot_rest_watch(int* flag);
extern "C" void upshot_when_idle(int (*work)(void*), void* arg);
extern "C" void upshot_rest_set(int resting, int tickMilliseconds);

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

namespace {

/// The page's screen as the page last reported it.
struct PageScreen {
    Vec2 css{0, 0};  ///< the canvas's size in CSS pixels
    double deviceRatio = 1;
    float insets[4] = {0, 0, 0, 0};  ///< top, right, bottom, left; CSS pixels
    bool finger = false;
};

PageScreen ReadPageScreen() {
    double v[8] = {};
    upshot_read_screen(v);
    PageScreen p;
    p.css = {float(std::max(v[0], 1.0)), float(std::max(v[1], 1.0))};
    p.deviceRatio = v[2] > 0 ? v[2] : 1;
    for (int i = 0; i < 4; ++i) p.insets[i] = float(std::max(v[3 + i], 0.0));
    p.finger = v[7] != 0;
    return p;
}

/// The canvas's pixels; set by the window loop, so the page's layout is never asked per frame.
Int2 s_canvasPixels{0, 0};
Vec2 s_canvasCss{0, 0};

}  // namespace

Vec2 ViewToPage(Vec2 p) {
    if (s_canvasPixels.x <= 0 || s_canvasPixels.y <= 0) return {0, 0};
    return {float(double(p.x) * s_canvasCss.x / s_canvasPixels.x),
            float((double(s_canvasPixels.y) - p.y) * s_canvasCss.y / s_canvasPixels.y)};
}
#endif

int LastFrameDrawCalls() {
    return s_lastDrawCalls;
}

namespace {
/// The parts of a frame the page's benchmark times (bench/WebBench.py): taking the events, the
/// game's steps, the sound pushed to the audio worklet, collecting the draw list, drawing (WebGL
/// included) and what follows (saves written back, the rest).
enum class FramePart { Input, Step, Audio, Collect, Draw, After, Count };
#ifdef __EMSCRIPTEN__
/// Milliseconds of each part in the last frame, once the page asked for them (every reading of
/// the clock is a call out to the browser: none are made until then).
double s_split[int(FramePart::Count)] = {};
bool s_splitOn = false;
double s_splitMark = 0;

void SplitStart() {
    if (!s_splitOn) return;
    for (double& part : s_split) part = 0;
    s_splitMark = emscripten_get_now();
}

void SplitEnd(FramePart part) {
    if (!s_splitOn) return;
    const double now = emscripten_get_now();
    s_split[int(part)] += now - s_splitMark;
    s_splitMark = now;
}
#else
void SplitStart() {}
void SplitEnd(FramePart) {}
#endif
}  // namespace

#ifdef __EMSCRIPTEN__
/// Starts timing the parts of each frame and returns where their milliseconds are (FramePart's
/// order), rewritten every frame: the page's benchmark reads them after each animation frame.
extern "C" EMSCRIPTEN_KEEPALIVE const double* upshot_web_frame_split() {
    s_splitOn = true;
    return s_split;
}
#endif

/// The window's frame loop, one frame per call, so that the desktop can run it in a loop of its
/// own while the browser calls it from its animation frames. The window opens before it is
/// given the engine it shows (a page opens it while the saved data loads).
class WindowLoop {
public:
    explicit WindowLoop(const WindowOptions& options) : _context(ContextOptions(options)) {
        if (!_context.Ok()) return;
#ifdef __EMSCRIPTEN__
        // The context was made on a canvas of its final size; later, only a resize of the page
        // (or frames too late for the screen's full resolution) changes it.
        _screen = s_startScreen;
        _deviceRatio = _pixelRatio = _screen.deviceRatio;
        _resolution.SetDeviceRatio(_deviceRatio);
        _windowSize = _context.WindowSize();
        emscripten_get_canvas_element_size("#canvas", &s_canvasPixels.x, &s_canvasPixels.y);
        s_canvasCss = _screen.css;
        upshot_watch_screen(&_screenChanged);
        upshot_rest_watch(&_restFlag);
        Log::Info("window: " + std::to_string(_windowSize.x) + " x " +
                  std::to_string(_windowSize.y) + " CSS pixels at " +
                  std::to_string(_pixelRatio).substr(0, 4) + " pixels each");
#endif
        if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
            Log::Warning(std::string("window: no vsync: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(_context.Window(), 90, 160);
#ifdef __EMSCRIPTEN__
        EM_ASM({ performance.mark('upshot:window-context'); });
#endif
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
        _ok = true;
    }

    /// The engine the window shows and steps, and the mixer its audio device plays (null for
    /// silence); both outlive the window. The audio device and the haptics are opened once the
    /// first frame stands: the picture does not wait for them, and no sound plays before there
    /// is one to see.
    void Attach(Engine& engine, Mixer* mixer) {
        _engine = &engine;
        _mixer = mixer;
        _last = SDL_GetPerformanceCounter();
    }

    ~WindowLoop() {
        Haptics::SetSink(nullptr);
    }

    bool Ok() const {
        return _ok;
    }
    bool Running() const {
        return _running;
    }

    /// Takes the window's events, steps the engine by the real time since the last frame and
    /// draws when the picture changed. Returns false once the window was closed.
    bool Frame() {
#ifndef __EMSCRIPTEN__
        // The frame's length paces the desktop loop (a page is paced by its animation frames,
        // and each clock reading there is a call out to the browser).
        const Uint64 frameStart = SDL_GetPerformanceCounter();
#endif
        SplitStart();
        // This frame is a tick of a rest or the first frame after one: its time since the last
        // is no drawing's pace.
        const bool afterRest = _rest.Resting();
#ifdef __EMSCRIPTEN__
        // The page ended the rest itself (an input event, a resize, the page shown again) and
        // already runs this loop on animation frames again.
        if (_rest.Resting() && _restFlag == 0) _rest.Wake();
#endif
        FitCanvas();
        const Int2 drawable = Drawable();
        const render::Letterbox view = render::Letterbox::Whole(drawable.x, drawable.y);
        _events.SetGeometry(_windowSize, view);

        bool exposed = drawable.x != _lastDrawable.x || drawable.y != _lastDrawable.y;
        _lastDrawable = drawable;
        SDL_Event e;
        bool input = false;
        while (SDL_PollEvent(&e)) {
            input = true;
            if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                exposed = true;
            switch (_events.Translate(e, _engine->InputEvents())) {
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
                    _engine->InputEvents().SetFocused(false);
                    if (_audio) _audio->SetPaused(true);
                    break;
                case WindowAction::Resume:
                    _paused = false;
                    _engine->InputEvents().SetFocused(!_turnAsked);
                    if (_audio) _audio->SetPaused(false);
                    exposed = true;
                    break;
                case WindowAction::None:
                    break;
            }
        }
        if (_engine->QuitRequested()) _running = false;
        if (!_running) return false;

        SplitEnd(FramePart::Input);
        const Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = std::max(0.0, double(now - _last) / _frequency);
        const float dt = std::clamp(float(elapsed), 0.0f, kMaxFrameSeconds);
        _last = now;
        _engine->InputEvents().SetScreenMetrics(Metrics(view));
        if (afterRest) {
            // A tick of a rest steps the game through the time since the last in steps no
            // longer than a frame's longest, so its timers keep real time while nothing draws.
            const double catchUp = std::min(elapsed, kMaxRestCatchUpSeconds);
            const int steps = std::max(1, int(std::ceil(catchUp / kMaxFrameSeconds)));
            for (int i = 0; i < steps && _running; ++i) {
                _engine->Step(float(catchUp / steps));
                if (_engine->QuitRequested()) _running = false;
            }
        } else {
            // A replay watched fast runs more frames of the usual length, not longer ones.
            for (int i = 0, n = _engine->StepsPerFrame(); i < n && !_engine->QuitRequested(); ++i)
                _engine->Step(dt);
        }
        SplitEnd(FramePart::Step);
        if (_audio) _audio->Pump();  // this frame's sounds, in a page
        SplitEnd(FramePart::Audio);
        if (_engine->QuitRequested()) _running = false;
        // A phone held sideways with too small a board is a game out of play: it pauses as a
        // hidden page does, until the phone is turned back.
        if (_engine->Layout().AskToTurn != _turnAsked) {
            _turnAsked = _engine->Layout().AskToTurn;
            _engine->InputEvents().SetFocused(!_turnAsked && !_paused);
        }

        // A picture that still stands is not drawn again: at rest the window only steps the
        // engine, which takes microseconds, and waits for events in between.
        const bool changed = _renderer->Collect(*_engine, view);
        SplitEnd(FramePart::Collect);
        _drew = changed || exposed;
        if (_drew) {
            DrawFrame(view, Metrics(view).PixelsPerPoint);
            _context.Swap();
            SplitEnd(FramePart::Draw);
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
                OpenAfterFirstFrame();
            }
        }
#ifndef __EMSCRIPTEN__
        // Sounds left to synthesise are rendered one a frame once the first picture stands, so
        // that neither waits for the other.
        if (_reported && _mixer) _mixer->RenderPending();
#endif
#ifdef __EMSCRIPTEN__
        WritePersistentFolder();
#endif
#ifndef __EMSCRIPTEN__
        _frameSeconds = double(SDL_GetPerformanceCounter() - frameStart) / _frequency;
#else
        if (_drew && !afterRest) WatchFrameTimes(std::min(elapsed, 2.0 * kMaxFrameSeconds));
#endif
        FollowRest(input || exposed);
        SplitEnd(FramePart::After);
        return true;
    }

    /// Desktop only: waits until the next frame is due. A picture at rest sleeps in the event
    /// queue (a quarter of a second at most, a tick of the rest), so the first input wakes it
    /// at once.
    void WaitForNextFrame() {
        if (_rest.Resting()) {
            SDL_WaitEventTimeout(nullptr, int(kRestTickSeconds * 1000));
        } else if (_paused && !_drew) {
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
    /// Draws the collected frame: into the multisampled framebuffer where the screen's density
    /// asks for it (from the second frame on: the first is not held up by making it), else
    /// straight into the window.
    void DrawFrame(const render::Letterbox& view, float pixelsPerPoint) {
        const int samples = _reported ? render::Multisampling::Samples(pixelsPerPoint) : 0;
        const bool multisampled =
            _multisample.Bind({view.drawableWidth, view.drawableHeight}, samples);
        if (multisampled && _multisample.Samples() != _loggedSamples) {
            _loggedSamples = _multisample.Samples();
            Log::Info("window: " + std::to_string(_loggedSamples) + "x multisampling at " +
                      std::to_string(pixelsPerPoint).substr(0, 4) + " pixels per point");
        }
        s_lastDrawCalls = _renderer->Draw(view);
        if (multisampled && !_multisample.ResolveToWindow())
            s_lastDrawCalls = _renderer->Draw(view);
    }

    /// What the first frame does not need: the audio device (its sounds were being synthesised
    /// meanwhile) and the haptics.
    void OpenAfterFirstFrame() {
#ifdef __EMSCRIPTEN__
        // A page has no worker thread for the sounds left to synthesise: they are rendered in
        // the page's idle time between frames, a piece at a time, so that neither a frame nor
        // a tap waits for them.
        if (_mixer)
            upshot_when_idle(
                [](void* mixer) {
                    return static_cast<Mixer*>(mixer)->RenderPendingPiece(kSynthesisPiece) ? 1 : 0;
                },
                _mixer);
#endif
        if (_mixer) {
            _audio = std::make_unique<AudioDevice>(*_mixer);
            if (_paused) _audio->SetPaused(true);
        }
        Haptics::SetSink(OpenDeviceHaptics());
    }

    static GlContext::Options ContextOptions(const WindowOptions& options) {
        GlContext::Options o;
        o.title = options.title;
#ifdef __EMSCRIPTEN__
        // The window is the canvas at the size the page gives it, and SDL makes the canvas
        // that size times the device's pixel ratio before the context is made on it: the
        // context starts at its final size.
        s_startScreen = ReadPageScreen();
        o.width = int(std::lround(s_startScreen.css.x));
        o.height = int(std::lround(s_startScreen.css.y));
        o.resizable = false;  // the window loop follows the page's size itself
#else
        o.width = std::max(options.width, 90);
        o.height = std::max(options.height, 160);
#endif
        // Multisampling is the window loop's own framebuffer's, chosen by the screen's density
        // once the first frame stands.
        o.samples = 0;
        return o;
    }

    /// The drawable's size in pixels: the canvas's as last set (a page), the window's (desktop).
    Int2 Drawable() {
#ifdef __EMSCRIPTEN__
        return s_canvasPixels;
#else
        _windowSize = _context.WindowSize();
        return _context.DrawableSize();
#endif
    }

    /// What the engine's screen layout needs to know of the screen.
    ScreenMetrics Metrics(const render::Letterbox& view) const {
        ScreenMetrics m;
        m.Size = view.ViewSize();
#ifdef __EMSCRIPTEN__
        m.PixelsPerPoint = float(_pixelRatio);
        const float* in = _screen.insets;
        m.InsetTop = in[0] * m.PixelsPerPoint;
        m.InsetRight = in[1] * m.PixelsPerPoint;
        m.InsetBottom = in[2] * m.PixelsPerPoint;
        m.InsetLeft = in[3] * m.PixelsPerPoint;
        m.Handheld = _screen.finger;
#else
        m.PixelsPerPoint = _windowSize.x > 0 ? float(view.drawableWidth) / float(_windowSize.x) : 1;
#endif
        return m;
    }

    /// In a page the canvas is laid out by the page (it fills the screen); after each resize of
    /// the page the window and the canvas's pixels follow it. A desktop window is sized by its
    /// user and needs nothing here.
    void FitCanvas() {
#ifdef __EMSCRIPTEN__
        if (!_screenChanged) return;
        _screenChanged = 0;
        _screen = ReadPageScreen();
        const Int2 size{std::max(int(std::lround(_screen.css.x)), 1),
                        std::max(int(std::lround(_screen.css.y)), 1)};
        // A new screen (a page moved to another display) is drawn at its own ratio again.
        if (_screen.deviceRatio != _deviceRatio) {
            _deviceRatio = _screen.deviceRatio;
            _pixelRatio = _deviceRatio;
            _resolution.SetDeviceRatio(_deviceRatio);
        }
        if (size.x != _windowSize.x || size.y != _windowSize.y)
            SDL_SetWindowSize(_context.Window(), size.x, size.y);
        _windowSize = size;
        SetCanvasPixels();
#endif
    }

#ifdef __EMSCRIPTEN__
    void SetCanvasPixels() {
        const Int2 pixels{int(std::lround(_windowSize.x * _pixelRatio)),
                          int(std::lround(_windowSize.y * _pixelRatio))};
        int width = 0, height = 0;
        emscripten_get_canvas_element_size("#canvas", &width, &height);
        if (width != pixels.x || height != pixels.y)
            emscripten_set_canvas_element_size("#canvas", pixels.x, pixels.y);
        s_canvasPixels = pixels;
        s_canvasCss = _screen.css;
    }

    /// Draws fewer pixels when the drawn frames come late on average (a weak phone's GPU at a
    /// dense screen's full resolution), never fewer than two per CSS pixel, and more again once
    /// they have come on time for a while.
    void WatchFrameTimes(double seconds) {
        if (!_resolution.Frame(seconds)) return;
        const bool lower = _resolution.Ratio() < _pixelRatio;
        _pixelRatio = _resolution.Ratio();
        Log::Info(std::string(lower ? "window: frames late" : "window: frames on time") +
                  ": drawing at " + std::to_string(_pixelRatio).substr(0, 4) +
                  " pixels per CSS pixel");
        SetCanvasPixels();
    }

    static inline PageScreen s_startScreen;
    PageScreen _screen;
    int _screenChanged = 0;     ///< set by the page when it resizes
    int _restFlag = 0;          ///< 1 while resting; the page clears it when it ends the rest
    bool _restingTold = false;  ///< what the page and the sound were last told
    double _deviceRatio = 0, _pixelRatio = 1;
    render::ResolutionController _resolution{1};
#endif

    /// After a frame: rests once the picture has stood still for a while (no drawing, no input,
    /// no sound still being made), and wakes when any of these comes. A resting page leaves its
    /// animation frames for a timer of a few ticks a second; a resting window waits for events
    /// that long.
    void FollowRest(bool input) {
        const bool busy = !_reported || (_mixer && _mixer->SoundsPending()) ||
                          (_engine && AnimationHolding(*_engine));
        [[maybe_unused]] const bool resting = _rest.Frame(_drew, input, busy);
#ifdef __EMSCRIPTEN__
        // Told again after the page woke the loop itself, so that the sound follows.
        if (resting != _restingTold) {
            _restingTold = resting;
            upshot_rest_set(resting ? 1 : 0, int(kRestTickSeconds * 1000));
            if (_audio) _audio->SetResting(resting);
        }
#endif
    }

    Engine* _engine = nullptr;
    GlContext _context;
    std::unique_ptr<SceneRenderer> _renderer;
    MultisampleTarget _multisample;
    int _loggedSamples = 0;
    std::unique_ptr<AudioDevice> _audio;
    Mixer* _mixer = nullptr;
    EventTranslator _events;
    bool _ok = false, _running = true, _paused = false, _fullscreen = false, _reported = false;
    bool _drew = false;
    render::RestDetector _rest;
    bool _turnAsked = false;  ///< the layout asks for the phone to be turned upright
    long _framesDrawn = 0;
    double _frequency = 1, _minFrameSeconds = 1.0 / 60.0, _frameSeconds = 0;
    Uint64 _last = 0;
    Int2 _lastDrawable{0, 0};
    Int2 _windowSize{0, 0};  ///< screen coordinates (CSS pixels in a page)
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

#ifdef __EMSCRIPTEN__
namespace {
/// The window OpenWindow opened, until RunWindowed takes it.
WindowLoop* s_openedLoop = nullptr;
}  // namespace

bool OpenWindow(const WindowOptions& options) {
    if (!s_openedLoop) s_openedLoop = new WindowLoop(options);
    return s_openedLoop->Ok();
}
#endif

int RunWindowed(Engine& engine, const WindowOptions& options) {
    Sharing::SetHandler(ShareFromWindow);
#ifdef __EMSCRIPTEN__
    // The browser owns the frame loop: the loop lives for the life of the page and is called
    // from its animation frames, which also pace it. The engine must outlive the page too.
    WindowLoop* loop = s_openedLoop ? s_openedLoop : new WindowLoop(options);
    s_openedLoop = nullptr;
    if (!loop->Ok()) return 1;
    loop->Attach(engine, options.mixer);
    // The first frame is drawn now rather than at the next animation frame: the browser shows
    // a canvas drawn in a task at its next frame too, and the start does not wait for one.
    if (!loop->Frame()) return 0;
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<WindowLoop*>(arg);
            if (!l->Frame()) emscripten_cancel_main_loop();
        },
        loop, 0, 0);
    return 0;
#else
    WindowLoop loop(options);
    if (!loop.Ok()) return 1;
    loop.Attach(engine, options.mixer);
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
