#include "platform/sdl/SceneRenderer.h"

namespace upshot::sdl {

SceneRenderer::SceneRenderer(const std::string& fontDir) : _collector(&_font, &_particles) {
    _font.Load(fontDir + "/DejaVuSans.ttf", fontDir + "/DejaVuSans-Bold.ttf");
}

int SceneRenderer::Render(const Engine& engine, const render::Letterbox& view) {
    _collector.Collect(engine, view.ViewSize(), _list);
    return _gl.Render(_list, view, &_font);
}

}  // namespace upshot::sdl
