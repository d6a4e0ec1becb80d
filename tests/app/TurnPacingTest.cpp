// The pace of a turn with the shipped data: how long drawing stays off after a release. A later
// change of the designer durations must not slow the next move down unnoticed.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/GameFixture.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;

/// Game time from the release of a drawing until drawing is switched on again.
double TimeUntilDrawingIsOn(GameFixture& game, const std::vector<Int2>& cells) {
    game.Press(cells.front());
    for (size_t i = 1; i < cells.size(); ++i) game.Move(cells[i]);
    game.Release();
    const double released = game.engine().Time().GameTime;
    for (int frame = 0; frame < 600 && !game.drawing().CanDraw; ++frame) game.Step();
    return game.engine().Time().GameTime - released;
}

TEST(TurnPacingTest, TheNextMoveComesSoonAfterATurnWithOrWithoutAClear) {
    struct Case {
        const char* name;
        Rows top;       ///< the top rows of the board, the rest empty
        double budget;  ///< seconds of game time
    };
    // A line shot up column 3: below a lone block it clears nothing (the blocks descend and new
    // figures drop in); into the gap of an almost full top row it clears that row.
    for (const Case& c : {Case{"no clear", {"1......."}, 1.6},
                          Case{"one row cleared", {"111.1111", "11111111"}, 1.3}}) {
        SCOPED_TRACE(c.name);
        GameFixture game;
        ASSERT_TRUE(game.Settle());
        Rows rows = c.top;
        rows.resize(16, "........");
        game.SetBoard(rows);
        const double seconds = TimeUntilDrawingIsOn(game, {{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        std::printf("[ pacing   ] %s: drawing on again after %.3f s\n", c.name, seconds);
        EXPECT_TRUE(game.drawing().CanDraw);
        EXPECT_LE(seconds, c.budget);
    }
}

}  // namespace
}  // namespace upshot::test
