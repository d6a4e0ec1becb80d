#include "platform/sdl/SceneRenderer.h"

#include <cstring>
#include <filesystem>
#include <type_traits>
#include <utility>

namespace upshot::sdl {

SceneRenderer::SceneRenderer(const std::string& fontDir) : _collector(&_font, &_particles) {
    // The page ships the fonts cut to the glyphs the game can show, under a name of their own
    // (the fonts' licence asks that of a modified font); the desktop ships them whole.
    std::error_code error;
    if (std::filesystem::exists(fontDir + "/UpshotSans.ttf", error))
        _font.Load(fontDir + "/UpshotSans.ttf", fontDir + "/UpshotSans-Bold.ttf");
    else
        _font.Load(fontDir + "/DejaVuSans.ttf", fontDir + "/DejaVuSans-Bold.ttf");
}

namespace {

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameValue(const auto& a, const auto& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

/// True when the two lists draw the same picture: every number the renderer reads is equal.
bool SameFrame(const render::DrawList& a, const render::DrawList& b) {
    return a.viewWidth == b.viewWidth && a.viewHeight == b.viewHeight &&
           a.hasCamera == b.hasCamera && a.mirrored == b.mirrored &&
           SameValue(a.background, b.background) && SameValue(a.viewProjection, b.viewProjection) &&
           SameValue(a.cameraPosition, b.cameraPosition) &&
           SameValue(a.uiProjection, b.uiProjection) && SameBytes(a.boxes, b.boxes) &&
           SameBytes(a.under.vertices, b.under.vertices) &&
           SameBytes(a.over.vertices, b.over.vertices) && SameBytes(a.ui.vertices, b.ui.vertices) &&
           a.arts == b.arts;
}

}  // namespace

int SceneRenderer::Render(const Engine& engine, const render::Letterbox& view) {
    Collect(engine, view);
    return Draw(view);
}

bool SceneRenderer::Collect(const Engine& engine, const render::Letterbox& view) {
    _collector.Collect(engine, view.ViewSize(), _pending);
    _hasPending = true;
    return !_drawnOnce || !SameFrame(_pending, _list);
}

int SceneRenderer::Draw(const render::Letterbox& view) {
    // Swapping keeps both lists' storage, so a steady frame rate allocates nothing.
    if (_hasPending) std::swap(_list, _pending);
    _hasPending = false;
    _drawnOnce = true;
    return _gl.Render(_list, view, &_font);
}

}  // namespace upshot::sdl
