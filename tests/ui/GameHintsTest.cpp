// The first-time hints: each comes the first time its thing happens after the tutorial, once in
// the player's life (remembered across games), waits behind panels, and "How to play" lists
// them all.

#include <gtest/gtest.h>

#include <functional>

#include "framework/gui/PanelNameID.h"
#include "game/GameManager.h"
#include "platform/KeyValueStore.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"
#include "ui/GameHints.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;
const std::vector<Int2> kLineAt3 = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};

GameHints& Hints(GameFixture& game) {
    return *game.engine().FindComponent<GameHints>([](auto&) { return true; });
}

Rows Empty() {
    return Rows(16, "........");
}

/// Plays until the hint shows (or 10 s pass); returns what showed.
std::string ShownWithin(GameFixture& game, float seconds = 10) {
    for (int i = 0; i < int(seconds * 60); ++i) {
        if (!Hints(game).Showing().empty()) return Hints(game).Showing();
        game.Step();
    }
    return "";
}

/// Lets the mission's hint of the game's start go by.
void PastTheStart(GameFixture& game) {
    ASSERT_TRUE(game.Settle());
    ASSERT_FALSE(ShownWithin(game).empty()) << "the goal's hint at the first start";
    game.Wait(Hints(game).Seconds + 0.1f);
    ASSERT_EQ(Hints(game).Showing(), "");
}

TEST(GameHintsTest, EachHintComesTheFirstTimeItsThingHappensAndOnlyThen) {
    struct Case {
        GameHint hint;
        std::function<void(GameFixture&)> happen;
    };
    const Case cases[] = {
        {GameHint::Descent,
         [](GameFixture& g) {
             g.SetBoard(Empty());
             g.Draw(kLineAt3);  // clears nothing: the blocks come down
         }},
        {GameHint::DangerZone,
         [](GameFixture& g) {
             Rows rows = Empty();
             rows[15 - 7] = ".......1";  // the descent brings it into the danger zone
             g.SetBoard(rows);
             g.Draw(kLineAt3);
         }},
        {GameHint::CancelStrip,
         [](GameFixture& g) {
             g.Press({3, 2});
             g.Move({3, 3});
             g.Release();  // too short
         }},
        {GameHint::Combo,
         [](GameFixture& g) {
             Rows rows = Empty();
             for (int y = 5; y <= 6; ++y) rows[size_t(15 - y)] = "111.1111";
             rows[15 - 7] = "...1....";
             g.SetBoard(rows);
             g.Draw(kLineAt3);
         }},
        {GameHint::FirstLoss,
         [](GameFixture& g) {
             Rows rows = Empty();
             rows[size_t(15 - (g.config().DrawingAreaHeight + 1))] = "1.......";
             g.SetBoard(rows);
             g.Draw(kLineAt3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GameHintName(c.hint));
        GameFixture game;
        PastTheStart(game);
        // Everything else is known already, so only this hint may show.
        for (size_t i = 0; i < kGameHintCount; ++i)
            if (GameHint(i) != c.hint)
                KeyValueStore::Instance().SetInt(GameHints::ShownKey(GameHint(i)), 1);
        EXPECT_FALSE(GameHints::Shown(c.hint));
        c.happen(game);
        std::string shown;
        for (int i = 0; i < 900 && shown.empty(); ++i) {
            // The summary of a loss lies over the board: the hint waits behind it.
            if (GameMenuController* m = game.session().Menus(); m && m->OpenPanel()) {
                EXPECT_EQ(Hints(game).Showing(), "") << "no hint over a panel";
                m->Continue();
            }
            game.Step();
            shown = Hints(game).Showing();
        }
        EXPECT_EQ(shown, game.data().Menus.Hints[size_t(c.hint)]);
        EXPECT_TRUE(GameHints::Shown(c.hint)) << "remembered in the player's settings";
        game.Wait(Hints(game).Seconds + 0.1f);
        ASSERT_TRUE(game.Settle());
        c.happen(game);  // a second time: nothing new to learn
        EXPECT_EQ(ShownWithin(game, 6), "");
    }
}

TEST(GameHintsTest, NoHintDuringTheTutorial) {
    GameFixture game(GameOptions().Set("TutorialMode", "Once"));
    ASSERT_TRUE(game.gm().IsTutorial());
    game.Wait(3);
    EXPECT_EQ(Hints(game).Showing(), "");
    for (size_t i = 0; i < kGameHintCount; ++i) EXPECT_FALSE(GameHints::Shown(GameHint(i)));
}

TEST(GameHintsTest, AHintIsShownOnceInThePlayersLifeNotOncePerGame) {
    GameFixture game;
    PastTheStart(game);
    EXPECT_TRUE(GameHints::Shown(GameHint::Mission));
    game.session().Menus()->Restart();
    game.Steps(2);
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(ShownWithin(game, 3), "") << "the goal was explained in the first game";
}

// A game left after a turn that brought the blocks down, whose hint the player never saw (the
// page closed before its settings were written): coming back, the rebuild plays that turn
// again, and no hint follows the word that the game came back.
TEST(GameHintsTest, NoHintComesFromTheTurnsOfASavedGameRebuiltAtTheStart) {
    TempDir dir;
    {
        GameFixture game(GameOptions().SaveDir(dir.Path()));
        PastTheStart(game);
        game.Draw(kLineAt3);  // clears nothing on the opening board: the blocks come down
        ASSERT_EQ(ShownWithin(game), game.data().Menus.Hints[size_t(GameHint::Descent)]);
        KeyValueStore::Instance().DeleteKey(GameHints::ShownKey(GameHint::Descent));
        ASSERT_TRUE(KeyValueStore::Instance().Save());
    }
    GameFixture game(GameOptions().SaveDir(dir.Path()).Resume());
    ASSERT_EQ(game.session().TurnsRebuilt(), 1);
    ASSERT_NE(GameMenuController::Notice(), "") << "the game said it came back";
    EXPECT_EQ(ShownWithin(game, 8), "");
    EXPECT_FALSE(GameHints::Shown(GameHint::Descent)) << "spent on a turn played again";
}

TEST(GameHintsTest, HowToPlayListsEveryHintAndLeadsBackToThePause) {
    GameFixture game;
    ASSERT_TRUE(game.Settle());
    GameMenuController& menus = *game.session().Menus();
    menus.Act("HowToPlay");
    EXPECT_FALSE(menus.OpenPanel()) << "only from the pause panel";
    menus.Act("Pause");
    game.Steps(2);
    menus.Act("HowToPlay");
    game.Steps(2);
    ASSERT_EQ(menus.OpenPanel(), PanelNameID::HowToPlay);
    const std::string text = menus.ValueText("HowToPlay");
    for (const std::string& hint : game.data().Menus.Hints)
        EXPECT_NE(text.find(hint), std::string::npos) << hint;
    menus.Act("Back");
    game.Steps(2);
    EXPECT_EQ(menus.OpenPanel(), PanelNameID::Pause);
}

}  // namespace
}  // namespace upshot::test
