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

}  // namespace
}  // namespace upshot::test
