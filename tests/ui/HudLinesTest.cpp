// The HUD's lines: one that says nothing leaves no gap between the lines around it (the
// tutorial has no goal's progress under its title), and at the bottom of every screen shape the
// hints and the tutorial's words read at the smallest text size, clear of the screen's edge.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/UiCanvas.h"
#include "support/ScreenShapes.h"
#include "ui/GameHints.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

const Screen kScreens[] = {
    screens::kPhoneWindow,  screens::kPhonePage,       screens::kSmallPhonePage,
    screens::kTabletWindow, screens::kLandscapeWindow, screens::kSmallLandscapeWindow,
    screens::kWideWindow,
};

UiCanvas::Rect LineRect(GameFixture& game, const char* value, Vec2 view) {
    const GameObject* go = game.engine().FindObject(std::string("Value:") + value);
    EXPECT_NE(go, nullptr) << value;
    return go ? UiCanvas::RectOf(*go, view) : UiCanvas::Rect{};
}

float Bottom(const UiCanvas::Rect& r) {
    return r.center.y - r.size.y * 0.5f;
}
float Top(const UiCanvas::Rect& r) {
    return r.center.y + r.size.y * 0.5f;
}

TEST(HudLinesTest, ALineThatSaysNothingLeavesNoGapBetweenTheLinesAroundIt) {
    for (const Screen& screen : {kScreens[0], kScreens[4]}) {
        SCOPED_TRACE(screen.what);
        {
            // The tutorial: a title and the game's progress, no goal's progress between them.
            GameFixture tutorial(OptionsFor(screen).Set("TutorialMode", "Once"));
            ASSERT_TRUE(tutorial.gm().IsTutorial());
            tutorial.Steps(2);
            GameMenuController& menus = *tutorial.session().Menus();
            ASSERT_EQ(menus.ValueText("GoalProgress"), "");
            ASSERT_NE(menus.ValueText("Progress"), "");
            const UiCanvas::Rect title = LineRect(tutorial, "Mission", screen.size);
            const UiCanvas::Rect empty = LineRect(tutorial, "GoalProgress", screen.size);
            const UiCanvas::Rect progress = LineRect(tutorial, "Progress", screen.size);
            EXPECT_LT(Bottom(title) - Top(progress), empty.size.y * 0.5f)
                << "an empty line's room between the title and the progress";
            EXPECT_LE(Top(progress), Bottom(title) + 0.5f) << "the progress runs into the title";
        }

        // A game with a goal: the goal's progress takes its line again, the progress under it.
        GameFixture game(OptionsFor(screen));
        ASSERT_TRUE(game.Settle());
        GameMenuController& playing = *game.session().Menus();
        ASSERT_NE(playing.ValueText("GoalProgress"), "");
        const UiCanvas::Rect goal = LineRect(game, "Mission", screen.size);
        const UiCanvas::Rect goalProgress = LineRect(game, "GoalProgress", screen.size);
        const UiCanvas::Rect under = LineRect(game, "Progress", screen.size);
        EXPECT_LE(Top(goalProgress), Bottom(goal) + 0.5f);
        EXPECT_LE(Top(under), Bottom(goalProgress) + 0.5f) << "the lines run into each other";
        EXPECT_GT(Bottom(goal) - Top(under), goalProgress.size.y * 0.9f)
            << "the goal's progress has no room";
    }
}

TEST(HudLinesTest, HintsAndTutorialWordsReadAtTheSmallestTextSizeClearOfTheBottomEdge) {
    render::FontAtlas font;
    LoadShippedFont(font);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        GameFixture game(OptionsFor(screen));
        ASSERT_TRUE(game.Settle());
        const ScreenLayout* layout = game.engine().LayoutFor(screen.size);
        ASSERT_NE(layout, nullptr);
        if (layout->AskToTurn) continue;
        GameHints* hints = game.engine().FindComponent<GameHints>([](auto&) { return true; });
        ASSERT_NE(hints, nullptr);
        Label* words = hints->Target.Get();
        ASSERT_NE(words, nullptr);
        std::vector<std::string> texts(game.data().Menus.TutorialSteps);
        for (const std::string& hint : game.data().Menus.Hints)
            if (!hint.empty()) texts.push_back(hint);
        // Clear of the edge by at least a third of a line of the smallest text.
        const float clear = layout->MinTextPixels / 3;
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            words->GetGameObject().SetActive(true);
            words->Text = text;
            const std::vector<DrawnGlyph> drawn = GlyphsDrawn(game, screen, font);
            const UiCanvas::Rect box = UiCanvas::RectOf(words->GetGameObject(), screen.size);
            int glyphs = 0;
            float lowest = 1e30f;
            for (const DrawnGlyph& glyph : drawn) {
                if (!box.Contains(glyph.Centre())) continue;
                ++glyphs;
                lowest = std::min(lowest, glyph.lo.y);
                EXPECT_GE(glyph.pixels, layout->MinTextPixels * 0.999f)
                    << "a glyph of " << glyph.pixels << " px, under " << layout->MinTextPixels;
            }
            EXPECT_GT(glyphs, 0) << "the words were not drawn";
            EXPECT_GE(lowest - layout->Safe.Min.y, clear) << "the words touch the bottom edge";
        }
    }
}

}  // namespace
}  // namespace upshot::test
