#pragma once
/// The SDL2 + OpenGL ES 3.0 backend: a portrait window whose events become the engine's input
/// and whose frames show what the scene holds. Game code never includes this header.

#include <functional>
#include <string>

#include "platform/Engine.h"
#include "platform/audio/Mixer.h"

namespace upshot::sdl {

struct WindowOptions {
    int width = 540;  ///< initial window size in screen coordinates (9:16 portrait)
    int height = 960;
    bool vsync = true;
    std::string title = "Upshot";
    std::string fontDir;  ///< the label fonts: the `fonts` folder of the game's assets
    /// What the window's audio device plays; null for silence. It must outlive the window.
    Mixer* mixer = nullptr;
};

/// True when a display is available (DISPLAY or WAYLAND_DISPLAY is set).
bool DisplayAvailable();

/// Opens the window (or, in a page, takes the one OpenWindow opened) and runs the frame loop on
/// `engine` until the window is closed; returns the process exit code. The engine's active
/// scene must already be loaded.
int RunWindowed(Engine& engine, const WindowOptions& options);

/// Renders the engine's current scene offscreen at `width` x `height` pixels and writes a PNG;
/// `fontDir` holds the label fonts. Returns false (after logging an error) when no GL context
/// could be made or the file could not be written.
bool RenderScreenshot(Engine& engine, const std::string& pngPath, const std::string& fontDir,
                      int width = 1080, int height = 1920);

#ifdef __EMSCRIPTEN__
/// The browser build: mounts the browser's persistent storage (IndexedDB) on the folder `dir`,
/// loads what it holds and then calls `then`. From then on the window's frame loop writes the
/// folder back whenever the storage service changed a file in it (the page also does when it
/// is hidden or closed), so a save lasts from the next frame on.
void MountPersistentFolder(const std::string& dir, std::function<void()> then);

/// The browser build: opens the window (the canvas's WebGL context, the shaders, the fonts)
/// before the game is built, so that the browser's GPU process makes them while the page waits
/// for its saved data; RunWindowed then runs the frame loop in it. False (logged) when it
/// cannot open; RunWindowed then fails as it would have.
bool OpenWindow(const WindowOptions& options);

/// A point of the game's view (pixels, origin bottom left) on the page: CSS pixels from the
/// canvas's top left corner.
Vec2 ViewToPage(Vec2 viewPoint);
#endif

/// Draw calls of the last frame rendered (window or screenshot); constant in the number of
/// cubes, since every box of a frame is drawn by one instanced call.
int LastFrameDrawCalls();

}  // namespace upshot::sdl
