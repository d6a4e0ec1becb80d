// The landing's ghost: where a recognised drawing will land, in the warning colour when its turn
// would lose the game, and the mark on the block that lost a game before the wipe.

#include <gtest/gtest.h>

#include "input/LandingGhost.h"
#include "support/GameFixture.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;

LandingGhost& GhostOf(GameFixture& game) {
    GameObject* go = game.engine().FindObject("LandingGhost");
    if (!go || !go->GetComponent<LandingGhost>()) throw std::runtime_error("no ghost");
    return *go->GetComponent<LandingGhost>();
}

/// The shipped 8 x 16 board: rows from the top, the rest empty.
Rows Board(Rows top) {
    top.resize(16, "........");
    for (std::string& row : top)
        if (row.empty()) row = "........";
    return top;
}

TEST(LandingGhostTest, TheGhostShowsWhereTheHeldDrawingLandsAndWhetherItLoses) {
    // The drawing area is rows 0 to 4, row 5 the lose row. A vertical line in column 3 flies up
    // under the lowest block of its column; its turn clears nothing, so every block comes down
    // one row.
    struct Case {
        const char* name;
        Rows board;
        std::vector<Int2> trace;  ///< held, not released
        std::vector<Int2> ghost;
        bool losing;
    };
    const std::vector<Int2> line = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};
    const Case cases[] = {
        {"a line under a block far above",
         Board({"...1...."}),
         line,
         {{3, 11}, {3, 12}, {3, 13}, {3, 14}},
         false},
        {"a line that lands on the lose row under a stack",
         Board(
             {"...1....", "...1....", "...1....", "...1....", "...1....", "...1....", "...1...."}),
         line,
         {{3, 5}, {3, 6}, {3, 7}, {3, 8}},
         true},
        {"three cells: no ghost yet", Board({"...1...."}), {{3, 1}, {3, 2}, {3, 3}}, {}, false},
        {"a block in another column comes down into the lose row",
         Board({"", "", "", "", "", "", "", "", "", "1......."}),
         line,
         {{3, 12}, {3, 13}, {3, 14}, {3, 15}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture game;
        ASSERT_TRUE(game.Settle());
        game.SetBoard(c.board);
        game.Press(c.trace[0]);
        for (size_t i = 1; i < c.trace.size(); ++i) game.Move(c.trace[i]);
        game.Step();
        LandingGhost& ghost = GhostOf(game);
        EXPECT_EQ(ghost.Cells(), c.ghost);
        EXPECT_EQ(ghost.Losing(), c.losing);
        game.Release();
        EXPECT_TRUE(ghost.Cells().empty()) << "gone once the drawing is released";
        if (!c.ghost.empty()) {
            bool lost = false;
            for (int i = 0; i < 600 && !lost && game.gm().RunningTurns() > 0; ++i) {
                game.Step();
                lost = game.log().Contains("end game, win: False");
            }
            EXPECT_EQ(lost, c.losing) << "the ghost told the truth";
        }
    }
}

TEST(LandingGhostTest, TheBlockThatLostIsMarkedBeforeTheWipeAndTheSummarySaysWhy) {
    GameFixture game;
    ASSERT_TRUE(game.Settle());
    game.SetBoard(Board({"", "", "", "", "", "", "", "", "", "1......."}));  // row 6
    game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    LandingGhost& ghost = GhostOf(game);
    for (int i = 0; i < 600 && !game.log().Contains("end game, win: False"); ++i) game.Step();
    ASSERT_TRUE(game.log().Contains("end game, win: False"));
    EXPECT_EQ(ghost.MarkedCell(), std::optional<Int2>(Int2(0, 5))) << "it came down into row 5";
    EXPECT_TRUE(game.gm().GridObjects.IsOccupied(0, 5)) << "not wiped yet";
    game.Wait(game.config().LossMarkDuration * 0.5f);
    EXPECT_TRUE(game.gm().GridObjects.IsOccupied(0, 5)) << "still marked";
    for (int i = 0; i < 600 && !game.gm().BoardWipedByLoss(); ++i) game.Step();
    game.Step();
    EXPECT_EQ(ghost.MarkedCell(), std::nullopt) << "the mark goes with the wipe";
    EXPECT_EQ(game.gm().LossReason(), "a block reached the band");
    for (int i = 0; i < 600 && game.session().Menus()->OpenPanel() != PanelNameID::GameoverLose;
         ++i)
        game.Step();
    EXPECT_NE(game.session().Menus()->ValueText("Summary").find("a block reached the band"),
              std::string::npos);
}

}  // namespace
}  // namespace upshot::test
