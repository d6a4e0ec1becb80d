// The end of a turn: the warning follows the enemy blocks, and a board that leaves no drawing
// is lost.

#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;

/// Sets a picture of the rows from the top (the rest empty) over the shipped 8 x 16 board.
Rows Board(Rows top, const Rows& bottom = {}) {
    top.resize(16 - bottom.size(), "........");
    top.insert(top.end(), bottom.begin(), bottom.end());
    return top;
}

class TurnEndTest : public ::testing::Test {
protected:
    TurnEndTest() { EXPECT_TRUE(game.Settle()); }
    GameFixture game;
};

TEST_F(TurnEndTest, TheWarningFollowsTheEnemyBlocksNotTheCubesLeftInTheDrawingArea) {
    // Shipped bands: drawing area rows 0..4, danger zone rows 5 and 6. A cube left low in the
    // drawing area (column 0, row 1) stays there through the turn in every case.
    struct Case {
        const char* name;
        int enemyRow;  ///< of a cube in column 7, before the turn's descent of one row
        bool warning;
    };
    for (const Case& c :
         {Case{"enemies far above", 15, false}, Case{"enemy into the zone", 7, true},
          Case{"enemy just above the zone", 8, false}}) {
        SCOPED_TRACE(c.name);
        Rows rows = Board({}, {"#.......", "........"});
        rows[size_t(15 - c.enemyRow)] = ".......1";
        game.SetBoard(rows);
        game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});  // flies up column 3, clears nothing
        ASSERT_TRUE(game.Settle());
        ASSERT_EQ(game.Board()[14][0], '#') << "the drawing-area cube stays";
        EXPECT_EQ(game.gm().WarningActive(), c.warning);
        EXPECT_FALSE(game.log().Contains("end game, win: False"));
    }
}

TEST_F(TurnEndTest, ABoardLeftWithoutADrawingIsLostWipedAndRefilled) {
    // Rows 4 down to 0 of the drawing area; row 0 is the cancellation strip. The square drawn
    // in the lower left corner cannot fly: the cubes above it hold it in the drawing area.
    const std::vector<Int2> square = {{0, 1}, {1, 1}, {1, 2}, {0, 2}};
    struct Case {
        const char* name;
        std::string row1;
        bool lost;
    };
    for (const Case& c : {Case{"the drawing fills the drawable rows", "..######", true},
                          Case{"three free cells left, over the strip", "..###...", true},
                          Case{"room for a line left", "..##....", false}}) {
        SCOPED_TRACE(c.name);
        game.log().Clear();
        game.SetBoard(
            Board({"11......"}, {"########", "########", "..######", c.row1, "........"}));
        game.Draw(square);
        bool sawLose = false;
        for (int i = 0; i < 600 && !sawLose; ++i) {
            game.Step();
            sawLose = game.gm().UiController->PopupAnimation->CurrentState() == "FailPopup";
        }
        ASSERT_TRUE(game.Settle());
        EXPECT_EQ(sawLose, c.lost) << "the lose popup";
        EXPECT_EQ(game.log().Contains("end game, win: False"), c.lost);
        EXPECT_EQ(game.log().Contains("no legal drawing left"), c.lost);
        const Rows board = game.Board();
        if (c.lost) {
            for (int row = 0; row <= 4; ++row)
                EXPECT_EQ(board[size_t(15 - row)], "........") << "a fresh board, row " << row;
            EXPECT_GT(game.CubeCount(), 0) << "new enemy figures";
        } else {
            EXPECT_EQ(board[15 - 1], "11##....") << "the square stays in the drawing area";
        }
        EXPECT_TRUE(game.drawing().CanDraw);
    }
}

TEST(TurnEndTutorialTest, DuringTheTutorialOnlyItsAllowedCellsCountAsRoomToDraw) {
    // The tutorial allows the line of column 3; one cube on it leaves the rest of the drawing
    // area free but nothing the tutorial lets the player draw.
    for (const char* mode : {"Always", "Never"}) {
        SCOPED_TRACE(mode);
        GameFixture game(GameOptions().Set("TutorialMode", mode));
        ASSERT_TRUE(game.Settle());
        ASSERT_EQ(game.gm().IsTutorial(), std::string(mode) == "Always");
        game.SetBoard(Board({"11......"}, {"...#....", "........"}));
        EXPECT_EQ(game.gm().AnyLegalDrawing(), !game.gm().IsTutorial());
    }
}

}  // namespace
}  // namespace upshot::test
