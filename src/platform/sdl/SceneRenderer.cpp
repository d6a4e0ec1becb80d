#include "platform/sdl/SceneRenderer.h"

#include <filesystem>
#include <string_view>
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
/// The digits first: a score or a count shows new ones as it grows.
constexpr std::u32string_view kDigits = U"0123456789";
constexpr std::u32string_view kPrintable =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    U"abcdefghijklmnopqrstuvwxyz{|}~";
}  // namespace

bool SceneRenderer::BakeAhead(int glyphs) {
    return _font.BakeAhead(kDigits, true, glyphs) || _font.BakeAhead(kDigits, false, glyphs) ||
           _font.BakeAhead(kPrintable, true, glyphs) || _font.BakeAhead(kPrintable, false, glyphs);
}

int SceneRenderer::Render(const Engine& engine, const render::Letterbox& view) {
    Collect(engine, view);
    return Draw(view);
}

bool SceneRenderer::Collect(const Engine& engine, const render::Letterbox& view) {
    _collector.Collect(engine, view.ViewSize(), _pending);
    _hasPending = true;
    return !_drawnOnce || !render::SamePicture(_pending, _list);
}

int SceneRenderer::Draw(const render::Letterbox& view) {
    // Swapping keeps both lists' storage, so a steady frame rate allocates nothing.
    if (_hasPending) std::swap(_list, _pending);
    _hasPending = false;
    _drawnOnce = true;
    return _gl.Render(_list, view, &_font);
}

}  // namespace upshot::sdl
