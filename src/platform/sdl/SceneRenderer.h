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
    /// DejaVuSans-Bold.ttf, or the page's subsets UpshotSans.ttf and UpshotSans-Bold.ttf, taken
    /// first): the `fonts` folder of the assets the game found at start.
    explicit SceneRenderer(const std::string& fontDir);
    bool Ok() const { return _gl.Ok(); }

    /// Draws `engine`'s scene into the bound framebuffer at `view`; returns the draw calls made.
    int Render(const Engine& engine, const render::Letterbox& view);

    /// Gathers the frame's draw list at `view`. True when the frame would look different from
    /// the last one drawn (or none was drawn yet): a window whose picture still stands need not
    /// draw, which is what keeps a board at rest from costing the battery.
    bool Collect(const Engine& engine, const render::Letterbox& view);
    /// Draws the list of the last Collect into the bound framebuffer; returns the draw calls.
    int Draw(const render::Letterbox& view);

    const render::DrawList& LastDrawList() const { return _list; }

    /// Bakes up to `glyphs` of the label glyphs most texts show (printable ASCII in both faces,
    /// the digits first) ahead of their first use; true while some are left. Nothing drawn
    /// changes: a glyph looks the same wherever in the atlas it was baked.
    bool BakeAhead(int glyphs);

private:
    render::FontAtlas _font;
    render::ParticleSimulation _particles;
    render::SceneCollector _collector;
    GlRenderer _gl;
    render::DrawList _list;     ///< the list drawn last
    render::DrawList _pending;  ///< the list of the last Collect, while it is not drawn
    bool _hasPending = false, _drawnOnce = false;
};

}  // namespace upshot::sdl
