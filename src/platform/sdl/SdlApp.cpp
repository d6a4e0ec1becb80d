#include "platform/sdl/SdlApp.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Log.h"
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

bool NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

const char* GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "?";
}

}  // namespace

bool DisplayAvailable() {
    return NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY");
}

int LastFrameDrawCalls() {
    return s_lastDrawCalls;
}

int RunWindowed(Engine& engine, const WindowOptions& options) {
    GlContext::Options contextOptions;
    contextOptions.title = options.title;
    contextOptions.width = std::max(options.width, 90);
    contextOptions.height = std::max(options.height, 160);
    GlContext context(contextOptions);
    if (!context.Ok()) return 1;
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        Log::Warning(std::string("window: no vsync: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(context.Window(), 90, 160);

    SceneRenderer renderer(options.fontDir);
    if (!renderer.Ok()) return 1;
    Log::Info(std::string("window: OpenGL ES context: ") + GlString(GL_VERSION) + ", " +
              GlString(GL_RENDERER));

    // Vsync paces the loop on a real display; where the swap returns at once (no vsync, or a
    // virtual display) the loop waits out the rest of a display refresh instead of spinning.
    SDL_DisplayMode mode;
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(context.Window()), &mode) == 0 &&
        mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    const double minFrameSeconds = 1.0 / double(std::clamp(refresh, 30, 240));

    EventTranslator events;
    bool running = true, paused = false, fullscreen = false, reported = false;
    const double frequency = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    while (running) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        const Int2 drawable = context.DrawableSize();
        const render::Letterbox view = render::Letterbox::Fit(drawable.x, drawable.y);
        events.SetGeometry(context.WindowSize(), view);

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (events.Translate(e, engine.InputEvents())) {
                case WindowAction::Quit:
                    running = false;
                    break;
                case WindowAction::ToggleFullscreen:
                    fullscreen = !fullscreen;
                    SDL_SetWindowFullscreen(context.Window(),
                                            fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    break;
                case WindowAction::Pause:
                    paused = true;
                    break;
                case WindowAction::Resume:
                    if (paused) last = SDL_GetPerformanceCounter();  // the pause is not game time
                    paused = false;
                    break;
                case WindowAction::None:
                    break;
            }
        }
        if (!running) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = std::clamp(float(double(now - last) / frequency), 0.0f, kMaxFrameSeconds);
        last = now;
        if (!paused) {
            engine.InputEvents().SetScreenSize(view.ViewSize());
            engine.Step(dt);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        s_lastDrawCalls = renderer.Render(engine, view);
        context.Swap();
        if (!reported) {
            reported = true;
            Log::Info("window: " + std::to_string(view.width) + " x " +
                      std::to_string(view.height) + " view, " + std::to_string(s_lastDrawCalls) +
                      " draw calls per frame (" +
                      std::to_string(renderer.LastDrawList().boxes.size()) +
                      " boxes in one instanced call)");
        }
        // A paused game waits for the window to come back instead of spinning.
        if (paused) SDL_WaitEventTimeout(nullptr, 100);
        const double spent = double(SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (!paused && spent < minFrameSeconds)
            SDL_Delay(Uint32((minFrameSeconds - spent) * 1000.0));
    }
    return 0;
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
