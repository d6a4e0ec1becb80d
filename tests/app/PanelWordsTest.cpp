// The panels read on phone, tablet and window shapes: with a long-serving player's stats (big
// numbers, a daily streak), every word of the pause panel, its settings, "How to play" and the
// panels that ask first is set at the screen's smallest text size or above, where a short
// landscape screen lays the panel out across instead of shrinking it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/gui/PanelNameID.h"
#include "game/GameMode.h"
#include "game/GameStats.h"
#include "platform/UiCanvas.h"
#include "support/ScreenShapes.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

const Screen kScreens[] = {
    screens::kPhoneWindow,  screens::kPhonePage,       screens::kSmallPhonePage,
    screens::kTabletWindow, screens::kLandscapeWindow, screens::kSmallLandscapeWindow,
    screens::kWideWindow,   screens::kPhoneSideways,   screens::kTabletSideways,
};

/// Stats of a player who has played for a long time, their daily streak running to today.
void LongServingPlayer() {
    GameStats stats = GameStats::Load();
    stats.GamesPlayed = 12345;
    stats.BestMissions = 88;
    stats.TotalRows = 123456;
    stats.BestCombo = 3;
    stats.TimePlayed = 987654;
    const int64_t today = CalendarDate::TodayUtc().DaysSinceEpoch();
    for (int64_t day = today - 130; day <= today; ++day)
        stats.AddDailyGame(CalendarDate::FromUnixTime(day * 86400), 1000);
    stats.Save();
}

TEST(PanelWordsTest, EveryWordOfThePanelsReadsAtTheSmallestTextSizeOnEveryScreen) {
    render::FontAtlas font;
    LoadShippedFont(font);
    struct Case {
        const char* panel;
        std::function<void(GameMenuController&)> open;
    };
    const Case cases[] = {
        {"Pause", [](GameMenuController& m) { m.Pause(); }},
        {"Settings",
         [](GameMenuController& m) {
             m.Pause();
             m.OpenSettings();
         }},
        {"ConfirmRestart",
         [](GameMenuController& m) { m.AskFirst(PanelNameID::ConfirmRestart, [] {}); }},
        {"ConfirmWatch",
         [](GameMenuController& m) { m.AskFirst(PanelNameID::ConfirmWatch, [] {}); }},
        {"ConfirmNewGame",
         [](GameMenuController& m) { m.AskFirst(PanelNameID::ConfirmNewGame, [] {}); }},
        {"HowToPlay",
         [](GameMenuController& m) {
             m.Pause();
             m.OpenHowToPlay();
         }},
    };
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.panel);
            GameFixture game(OptionsFor(screen).Deferred());
            LongServingPlayer();
            game.Start();
            ASSERT_TRUE(game.Settle());
            GameMenuController& menus = *game.session().Menus();
            c.open(menus);
            game.Steps(60);  // the panel has come in
            ASSERT_EQ(menus.OpenPanelName(), c.panel);
            const ScreenLayout* layout = game.engine().LayoutFor(screen.size);
            ASSERT_NE(layout, nullptr);
            if (layout->AskToTurn) continue;  // the panels wait behind the prompt to turn
            const GameObject* frame = PanelFrame(game, c.panel);
            ASSERT_NE(frame, nullptr);
            const UiCanvas::Rect panel = UiCanvas::RectOf(*frame, screen.size);
            int glyphs = 0;
            float smallest = 1e30f;
            for (const DrawnGlyph& glyph : GlyphsDrawn(game, screen, font)) {
                if (!panel.Contains(glyph.Centre())) continue;
                ++glyphs;
                smallest = std::min(smallest, glyph.pixels);
            }
            EXPECT_GT(glyphs, 20) << "the panel's words were not drawn";
            EXPECT_GE(smallest, layout->MinTextPixels * 0.999f)
                << "words of " << smallest << " px, under " << layout->MinTextPixels << " px";
        }
    }
}

}  // namespace
}  // namespace upshot::test
