// The HUD stays readable at every screen shape: a figure that flies past the top row, or drops
// in from above, is cut at the board's frame, and a popup scaling in over a board narrower than
// itself shrinks to fit the board, so neither covers the strips or the column the HUD is in.

#include <gtest/gtest.h>

#include <functional>

#include "app/SceneData.h"
#include "app/SpriteArtData.h"
#include "framework/gui/PanelNameID.h"
#include "platform/Animator.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"
#include "support/ScreenShapes.h"
#include "ui/GameMenuController.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

const Screen kScreens[] = {
    screens::kPhoneWindow,
    screens::kPhonePage,
    screens::kTabletWindow,
    screens::kLandscapeWindow,
};

bool Overlaps(Vec2 lo, Vec2 hi, const ScreenRect& r) {
    return lo.x < r.Max.x && hi.x > r.Min.x && lo.y < r.Max.y && hi.y > r.Min.y;
}

/// The HUD's regions that lie outside the board (in a column layout both are the column).
bool CoversHud(Vec2 lo, Vec2 hi, const ScreenLayout& layout) {
    return Overlaps(lo, hi, layout.Top) || Overlaps(lo, hi, layout.Bottom);
}

/// The view-pixel rectangle around a box of the list.
void Footprint(const render::DrawList& list, const render::BoxInstance& box, Vec2& lo, Vec2& hi) {
    lo = Vec2(1e30f);
    hi = Vec2(-1e30f);
    const Vec2 view(float(list.viewWidth), float(list.viewHeight));
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local(float(corner & 1) - 0.5f, float((corner >> 1) & 1) - 0.5f,
                         float((corner >> 2) & 1) - 0.5f);
        const Vec4 clip = list.viewProjection * box.model * Vec4(local, 1);
        const Vec2 p = (Vec2(clip) / clip.w * 0.5f + 0.5f) * view;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

TEST(HudClearTest, AFigureFlyingPastTheTopRowIsCutAtTheBoardsFrame) {
    bool reachedHud = false;  // on some screen: beside a column nothing is above the board
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        auto game = GameOn(screen);
        ASSERT_TRUE(game->Settle());
        const ScreenLayout* layout = game->engine().LayoutFor(screen.size);
        ASSERT_NE(layout, nullptr);
        std::vector<std::string> rows(16, "........");
        rows[0] = "11....11";
        game->SetBoard(rows);
        game->Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        render::SceneCollector collector(nullptr, nullptr);
        for (int frame = 0; frame < 90; ++frame) {
            game->Step();
            render::DrawList list;
            collector.Collect(game->engine(), screen.size, list);
            for (const render::BoxInstance& box : list.boxes) {
                Vec2 lo, hi;
                Footprint(list, box, lo, hi);
                reachedHud = reachedHud || CoversHud(lo, hi, *layout);
                if (list.ClipsBoxes()) {
                    lo = glm::max(lo, list.boxClipMin);
                    hi = glm::min(hi, list.boxClipMax);
                }
                ASSERT_FALSE(hi.x > lo.x && hi.y > lo.y && CoversHud(lo, hi, *layout))
                    << "frame " << frame << ": a cube is drawn over the HUD";
            }
        }
    }
    EXPECT_TRUE(reachedHud) << "the flight never went past the frame: nothing was shown";
}

// A burst's pieces flying out sideways are cut where the board's pictures end, as the cubes
// standing in it end, not at the frame's margin beyond them.
TEST(HudClearTest, ABurstsPiecesAreCutAtTheBoardsSides) {
    bool pastTheSide = false;  // on some screen a piece reached past the board's sides
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        auto game = GameOn(screen);
        ASSERT_TRUE(game->Settle());
        std::vector<std::string> rows(16, "........");
        rows[0] = "111.1111";
        game->SetBoard(rows);
        game->Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        // The board's pictures' sides, where the cubes' outer faces stand.
        float left = 1e30f, right = -1e30f;
        for (const SpriteData& b : game->data().Backgrounds) {
            left = std::min(left, b.Position.x - b.Size.x * 0.5f);
            right = std::max(right, b.Position.x + b.Size.x * 0.5f);
        }
        render::SceneCollector collector(nullptr, nullptr);
        int pieces = 0;
        for (int frame = 0; frame < 150; ++frame) {
            game->Step();
            render::DrawList list;
            collector.Collect(game->engine(), screen.size, list);
            ASSERT_TRUE(list.ClipsBoxes());
            const Vec2 view(float(list.viewWidth), float(list.viewHeight));
            auto onScreen = [&](float x) {
                const Vec4 clip = list.viewProjection * Vec4(x, 10, game->data().Camera.FrameZ, 1);
                return (clip.x / clip.w * 0.5f + 0.5f) * view.x;
            };
            const float sideLo = onScreen(left), sideHi = onScreen(right);
            for (const render::BoxInstance& box : list.boxes) {
                Vec2 lo, hi;
                Footprint(list, box, lo, hi);
                ++pieces;
                pastTheSide = pastTheSide || lo.x < sideLo - 1 || hi.x > sideHi + 1;
                lo = glm::max(lo, list.boxClipMin);
                hi = glm::min(hi, list.boxClipMax);
                if (!(hi.x > lo.x && hi.y > lo.y)) continue;
                ASSERT_GE(lo.x, std::floor(sideLo) - 0.5f) << "frame " << frame;
                ASSERT_LE(hi.x, std::ceil(sideHi) + 0.5f) << "frame " << frame;
            }
        }
        EXPECT_GT(pieces, 0);
    }
    EXPECT_TRUE(pastTheSide) << "no piece flew past the board's sides: nothing was shown";
}

TEST(HudClearTest, APopupFitsTheBoardWhereverTheBoardIsNarrowerThanThePopup) {
    bool narrower = false;
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        auto game = GameOn(screen);
        game->Step();
        const ScreenLayout* layout = game->engine().LayoutFor(screen.size);
        ASSERT_NE(layout, nullptr);
        narrower = narrower || layout->Board.Size().x < 900 * layout->UiScale;
        render::SceneCollector collector(nullptr, nullptr);
        // The first mission's popup scales in past its size and back.
        bool shown = false;
        for (int frame = 0; frame < 60; ++frame) {
            game->Step();
            render::DrawList list;
            collector.Collect(game->engine(), screen.size, list);
            for (size_t q = 0; q < list.ui.QuadCount(); ++q) {
                const render::QuadVertex* v = &list.ui.vertices[q * 4];
                if (int(v[0].params.x) != game->engine().SpriteArts()->Find(kPanelSprite)) continue;
                shown = true;
                const Vec2 lo(v[0].position), hi(v[2].position);
                ASSERT_FALSE(CoversHud(lo, hi, *layout))
                    << "frame " << frame << ": the popup covers the HUD";
                EXPECT_EQ(v[0].uv, Vec2(0, 0)) << "frame " << frame << ": the popup is cut";
                EXPECT_EQ(v[2].uv, Vec2(1, 1)) << "frame " << frame << ": the popup is cut";
            }
        }
        EXPECT_TRUE(shown) << "no popup was shown";
    }
    EXPECT_TRUE(narrower) << "no screen had a board narrower than the popup: nothing was shown";
}

// A popup shrunk to fit a board narrower than itself keeps its words readable: at rest (its
// scale-in over) every glyph over the board is set at the screen's smallest text size or above,
// whatever the popup says.
TEST(HudClearTest, APopupsWordsStayReadableWhereverItShrinksToFitTheBoard) {
    render::FontAtlas font;
    LoadShippedFont(font);
    const char* texts[] = {"fill 4 lines", "<b>CONGRATULATIONS</b>",
                           "<b>WELL DONE!</b>\nnow the missions begin",
                           "<b>OUT OF TURNS</b>\nget a triple line"};
    std::vector<Screen> shapes(std::begin(kScreens), std::end(kScreens));
    shapes.push_back(screens::kPhoneSideways);
    // A board narrower than the popup shrunk to the smallest readable text.
    shapes.push_back(screens::kSmallLandscapeWindow);
    for (const Screen& screen : shapes) {
        SCOPED_TRACE(screen.what);
        auto game = GameOn(screen);
        ASSERT_TRUE(game->Settle());
        const ScreenLayout* layout = game->engine().LayoutFor(screen.size);
        ASSERT_NE(layout, nullptr);
        UiController* popup = game->gm().UiController.Get();
        ASSERT_NE(popup, nullptr);
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            popup->Image.Get()->SetActive(true);
            popup->MissionText.Get()->Text = text;
            game->engine()
                .FindComponent<Animator>(
                    [](const Animator& a) { return a.GetGameObject().Name() == "Popup"; })
                ->Play("MissionPopup", 0, 0.0f);
            game->Wait(1.0);
            render::SceneCollector collector(&font, nullptr);
            render::DrawList list;
            collector.Collect(game->engine(), screen.size, list);
            int glyphs = 0;
            for (size_t q = 0; q < list.ui.QuadCount(); ++q) {
                const render::QuadVertex* v = &list.ui.vertices[q * 4];
                if (int(v[0].params.x) == game->engine().SpriteArts()->Find(kPanelSprite)) {
                    // Laid out anew, the popup's frame still stands whole inside the board.
                    EXPECT_EQ(v[0].uv, Vec2(0, 0)) << "the popup is cut";
                    EXPECT_EQ(v[2].uv, Vec2(1, 1)) << "the popup is cut";
                    EXPECT_FALSE(CoversHud(Vec2(v[0].position), Vec2(v[2].position), *layout));
                }
                if (int(v[0].params.x) != SpriteArtTable::kText) continue;
                const Vec2 mid = (Vec2(v[0].position) + Vec2(v[2].position)) * 0.5f;
                if (mid.x < layout->Board.Min.x || mid.x > layout->Board.Max.x ||
                    mid.y < layout->Board.Min.y || mid.y > layout->Board.Max.y)
                    continue;
                ++glyphs;
                EXPECT_GE(v[0].params.w, layout->MinTextPixels * 0.999f)
                    << "a glyph of " << v[0].params.w << " px, under " << layout->MinTextPixels;
            }
            EXPECT_GT(glyphs, 0) << "the popup's words were not drawn";
        }
    }
}

bool Overlaps(const UiCanvas::Rect& a, const UiCanvas::Rect& b) {
    const Vec2 d = glm::abs(a.center - b.center), reach = (a.size + b.size) * 0.5f;
    return d.x < reach.x && d.y < reach.y;
}

/// Every element of the HUD that shows something: its buttons and its lines with a text.
void ShownHud(const Transform& t, std::vector<const GameObject*>& out) {
    const GameObject& go = t.GetGameObject();
    if (!go.ActiveInHierarchy()) return;
    const Label* label = go.GetComponent<Label>();
    if (go.GetComponent<UiButton>() || (label && !label->Text.empty() && go.Name() != "Caption"))
        out.push_back(&go);
    for (const Transform* child : t.Children()) ShownHud(*child, out);
}

// An open panel covers none of the HUD: where the HUD stands in a column beside the board, the
// panel stands clear of it rather than over its pause button and its lines, the panels laid out
// across such a screen too.
TEST(HudClearTest, AnOpenPanelCoversNoneOfTheHud) {
    std::vector<Screen> shapes(std::begin(kScreens), std::end(kScreens));
    shapes.push_back(screens::kWideWindow);
    shapes.push_back(screens::kSmallLandscapeWindow);
    shapes.push_back(screens::kTabletSideways);
    struct Case {
        const char* panel;
        std::function<void(GameMenuController&)> open;
    };
    const Case cases[] = {
        {"Pause", [](GameMenuController& m) { m.Pause(); }},
        {"HowToPlay",
         [](GameMenuController& m) {
             m.Pause();
             m.OpenHowToPlay();
         }},
        {"ConfirmWatch",
         [](GameMenuController& m) { m.AskFirst(PanelNameID::ConfirmWatch, [] {}); }},
    };
    for (const Screen& screen : shapes) {
        SCOPED_TRACE(screen.what);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.panel);
            auto game = GameOn(screen);
            ASSERT_TRUE(game->Settle());
            c.open(*game->session().Menus());
            game->Steps(60);  // the panel has come in
            ASSERT_EQ(game->session().Menus()->OpenPanelName(), c.panel);
            const GameObject* frame = PanelFrame(*game, c.panel);
            ASSERT_NE(frame, nullptr);
            const UiCanvas::Rect panel = UiCanvas::RectOf(*frame, screen.size);
            const GameObject* hud = game->engine().FindObject("Hud");
            ASSERT_NE(hud, nullptr);
            std::vector<const GameObject*> shown;
            ShownHud(hud->GetTransform(), shown);
            ASSERT_GE(shown.size(), 3u) << "the HUD shows too little for the case to mean anything";
            for (const GameObject* element : shown)
                EXPECT_FALSE(Overlaps(UiCanvas::RectOf(*element, screen.size), panel))
                    << element->Name() << " lies under the panel";
        }
    }
}

}  // namespace
}  // namespace upshot::test
