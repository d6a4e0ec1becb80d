#pragma once
/// Renders the scene into an offscreen framebuffer of a chosen size, on the context of a hidden
/// window (works under Xvfb with a software GL), and reads the pixels back: screenshots,
/// benchmarks and real-window tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/render/Letterbox.h"

namespace upshot::sdl {

class GlContext;
class SceneRenderer;

class OffscreenRenderer {
public:
    /// Logs an error and leaves Ok() false when no context or framebuffer could be made.
    /// `fontDir` holds the label fonts (see SceneRenderer).
    OffscreenRenderer(int width, int height, const std::string& fontDir);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool Ok() const { return _ok; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    /// Where the game's view lies in the image (black bars outside it).
    const render::Letterbox& View() const { return _view; }

    /// Draws the current scene of `engine`; returns the draw calls made.
    int Render(const Engine& engine);
    /// Waits until the GL has finished drawing.
    void Finish();
    /// The last frame as RGB bytes, top row first.
    std::vector<uint8_t> ReadPixels();
    /// Writes the last frame as a PNG, whole or not at all (an atomic replace); false (logged in
    /// one line) when the file cannot be written or `path` is not a regular file.
    bool WritePng(const std::string& path);

private:
    int _width, _height;
    bool _ok = false;
    render::Letterbox _view;
    std::unique_ptr<GlContext> _context;
    std::unique_ptr<SceneRenderer> _renderer;
    uint32_t _drawFbo = 0, _resolveFbo = 0;
    uint32_t _colorMs = 0, _depthMs = 0, _color = 0;
    int _samples = 0;
};

}  // namespace upshot::sdl
