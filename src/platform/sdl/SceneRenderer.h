#pragma once
/// One frame of the scene on the current GL context: gathers the draw list, keeps the particles
/// and the label font, and draws. Shared by the window and the offscreen renderer.

#include <string>

#include "platform/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/Letterbox.h"
#include "platform/render/ParticleSimulation.h"
#include "platform/render/SceneCollector.h"
#include "platform/sdl/GlRenderer.h"

namespace upshot::sdl {

class SceneRenderer {
public:
    /// Needs a current GL ES 3.0 context. `fontDir` holds the label fonts (DejaVuSans.ttf and
    /// DejaVuSans-Bold.ttf): the `fonts` folder of the assets the game found at start.
    explicit SceneRenderer(const std::string& fontDir);
    bool Ok() const { return _gl.Ok(); }

    /// Draws `engine`'s scene into the bound framebuffer at `view`; returns the draw calls made.
    int Render(const Engine& engine, const render::Letterbox& view);
    const render::DrawList& LastDrawList() const { return _list; }

private:
    render::FontAtlas _font;
    render::ParticleSimulation _particles;
    render::SceneCollector _collector;
    GlRenderer _gl;
    render::DrawList _list;
};

}  // namespace upshot::sdl
