#pragma once
// The screens a game is laid out for in the layout tests (phones' pages, windows of phone,
// tablet and desktop shapes, landscape ones), a game built for one, and the words a frame of it
// draws, as the renderer would get them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ScreenLayout.h"
#include "platform/SpriteArt.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SceneCollector.h"
#include "support/GameFixture.h"

namespace upshot::test {

/// A screen as a window or a page reports it.
struct Screen {
    const char* what;
    Vec2 size;             ///< in pixels
    float pixelsPerPoint;  ///< the page's pixel ratio, 1 for a window
    bool handheld;

    ScreenMetrics Metrics() const {
        ScreenMetrics metrics;
        metrics.Size = size;
        metrics.PixelsPerPoint = pixelsPerPoint;
        metrics.Handheld = handheld;
        return metrics;
    }
};

/// The shapes the tests pick their tables from.
namespace screens {
inline const Screen kPhoneWindow{"a phone-sized window", {390, 844}, 1, false};
inline const Screen kPhonePage{"a phone's page at pixel ratio 3", {1170, 2532}, 3, true};
inline const Screen kSmallPhonePage{"a small phone's page", {750, 1334}, 2, true};
inline const Screen kTabletWindow{"a tablet-sized window", {768, 1024}, 1, false};
inline const Screen kLandscapeWindow{"a landscape window", {844, 390}, 1, false};
inline const Screen kSmallLandscapeWindow{"a small landscape window", {568, 320}, 1, false};
inline const Screen kWideWindow{"a wide desktop window", {1280, 720}, 1, false};
inline const Screen kPhoneSideways{"a phone held sideways", {2532, 1170}, 3, true};
inline const Screen kTabletSideways{"a tablet held sideways", {2048, 1536}, 2, true};
}  // namespace screens

/// Options of a game laid out for `screen` (the fixture's defaults otherwise).
inline GameOptions OptionsFor(const Screen& screen) {
    return GameOptions().Screen(screen.Metrics());
}

/// A game laid out for `screen`, started.
inline std::unique_ptr<GameFixture> GameOn(const Screen& screen) {
    return std::make_unique<GameFixture>(OptionsFor(screen));
}

/// The frame of the panel `name` (Pause, HowToPlay...), the rectangle its words stand in; null
/// when the game has no such panel.
inline const GameObject* PanelFrame(GameFixture& game, const std::string& name) {
    const GameObject* root = game.engine().FindObject("Panel" + name);
    const Transform* view = root ? root->GetTransform().Find("View") : nullptr;
    const Transform* frame = view ? view->Find("Frame") : nullptr;
    return frame ? &frame->GetGameObject() : nullptr;
}

/// The shipped faces, as the window's renderer loads them.
inline void LoadShippedFont(render::FontAtlas& font) {
    ASSERT_TRUE(font.Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                          UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf"));
}

/// One letter of a frame's words: its quad's corners and its text size, in view pixels.
struct DrawnGlyph {
    Vec2 lo, hi;
    float pixels;

    Vec2 Centre() const { return (lo + hi) * 0.5f; }
};

/// Every letter of the frame `game` would draw now on `screen`.
inline std::vector<DrawnGlyph> GlyphsDrawn(GameFixture& game, const Screen& screen,
                                           render::FontAtlas& font) {
    render::SceneCollector collector(&font, nullptr);
    render::DrawList list;
    collector.Collect(game.engine(), screen.size, list);
    std::vector<DrawnGlyph> glyphs;
    for (size_t q = 0; q < list.ui.QuadCount(); ++q) {
        const render::QuadVertex* v = &list.ui.vertices[q * 4];
        if (int(v[0].params.x) != SpriteArtTable::kText) continue;
        glyphs.push_back({Vec2(v[0].position), Vec2(v[2].position), v[0].params.w});
    }
    return glyphs;
}

}  // namespace upshot::test
