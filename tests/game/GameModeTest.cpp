// The game's modes and its record by the rules: the daily board of a date (its seed, its fixed
// number of turns, the end at its first loss), free play going on after a loss, and the score.

#include <gtest/gtest.h>

#include <set>

#include "game/GameMode.h"
#include "missions/MissionController.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;

// Every accepted text must also come back unchanged from ToString, so reading and printing share
// one form. The leap day cases pin the century rule: 2000 is divisible by 400 and has a 29
// February, while 1900 is divisible by 100 only and has none.
TEST(CalendarDateTest, ReadsOnlyRealDaysInTheOneForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"2026-12-25", true},  {"2024-02-29", true},  {"2000-02-29", true},   {"1970-01-01", true},
        {"2026-02-29", false}, {"1900-02-29", false}, {"2026-13-01", false},  {"2026-00-10", false},
        {"2026-04-31", false}, {"26-12-25", false},   {"2026-12-25x", false}, {"2026/12/25", false},
        {"1969-12-31", false}, {"", false},           {"2026-1-05", false},
    };
    for (const Case& c : cases) {
        const auto date = CalendarDate::Parse(c.text);
        EXPECT_EQ(date.has_value(), c.valid) << c.text;
        if (date) {
            EXPECT_EQ(date->ToString(), c.text);
        }
    }
}

// A day is 86400 seconds, so 86399 is the last second of day 0 and 86400 the first of day 1. The
// last two cases do the same for a late day: 1798156800 is 20812 * 86400, and adding 86399 must
// not leave that day.
TEST(CalendarDateTest, AMomentFallsOnItsUtcDay) {
    struct Case {
        int64_t seconds;
        const char* day;
    };
    const Case cases[] = {{0, "1970-01-01"},          {86399, "1970-01-01"},
                          {86400, "1970-01-02"},      {951782400, "2000-02-29"},
                          {1798156800, "2026-12-25"}, {1798243199, "2026-12-25"}};
    for (const Case& c : cases) {
        const CalendarDate d = CalendarDate::FromUnixTime(c.seconds);
        EXPECT_EQ(d.ToString(), c.day) << c.seconds;
        // The division truncates toward zero, which gives the right day only because none of the
        // moments here is negative.
        EXPECT_EQ(d.DaysSinceEpoch(), c.seconds / 86400) << c.day;
    }
}

TEST(DailySeedTest, IsFixedForADateAndDiffersBetweenDates) {
    // The documented function's values (worked out apart from the code): every build and the
    // leaderboard agree on them.
    EXPECT_EQ(DailySeed(*CalendarDate::Parse("2026-12-25")), 0x4da6acbfu);
    EXPECT_EQ(DailySeed(*CalendarDate::Parse("2026-12-26")), 0x4ea6ae52u);
    // The set drops duplicates, so two days sharing a seed would leave it with fewer than the 1098
    // entries expected below.
    std::set<uint32_t> seeds;
    for (int64_t day = 20000; day < 20000 + 3 * 366; ++day)
        seeds.insert(DailySeed(CalendarDate::FromUnixTime(day * 86400)));
    EXPECT_EQ(seeds.size(), size_t(3 * 366)) << "three years of boards, all different";
}

TEST(DailyBoardTest, TwoRunsOfADateStartOnTheSameBoardAndAnotherDateOnAnother) {
    const GameMode christmas = GameMode::Daily(*CalendarDate::Parse("2026-12-25"));
    auto firstBoard = [](const GameMode& mode, uint32_t sessionSeed) {
        // The tutorial is asked for on purpose: the daily mode has to win over that setting.
        GameFixture game(GameOptions().Seed(sessionSeed).Mode(mode).Set("TutorialMode", "Always"));
        EXPECT_FALSE(game.gm().IsTutorial()) << "no tutorial on a daily board";
        EXPECT_TRUE(game.Settle());
        Rows board = game.Board();
        // The mission's text joins the rows, so the comparisons below cover the first mission as
        // well as the blocks.
        if (const Mission* m = game.gm().MissionController()->CurrentMission())
            board.push_back(m->Text);
        return board;
    };
    const Rows board = firstBoard(christmas, 1);
    EXPECT_EQ(firstBoard(christmas, 99), board) << "the session's own seed plays no part";
    // The session seed is 1 again, as for the first board, so the date alone can make the
    // difference.
    EXPECT_NE(firstBoard(GameMode::Daily(*CalendarDate::Parse("2026-12-26")), 1), board);
}

/// A board that a turn clearing nothing loses: a block one row above the lose row.
Rows OneStepFromALoss() {
    Rows rows(16, "........");
    rows[0] = "1.......";
    // Rows are listed from the top, so index 9 of 16 is the board's y = 15 - 9 = 6. Both blocks
    // stand clear of column 3, where the tests draw.
    rows[16 - 7] = ".......1";
    return rows;
}

// Cells are x first, then y: a vertical line in column 3, the column left open in rows such as
// "111.1111".
const std::vector<Int2> kLineAt3 = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};

class GameRecordTest : public ::testing::Test {
protected:
    // Starts a settled game with known rules. Without a mode the options keep their own, which is
    // free play. The counter is attached after settling, so it sees only endings that the test
    // itself brings about.
    std::unique_ptr<GameFixture> Start(std::optional<GameMode> mode, int dailyTurns = 30) {
        GameOptions o;
        o.Edit([=](SceneData& d) {
            d.Configuration->Rules.Daily.Turns = dailyTurns;
            // Each part of the score gets its own decimal place, so a total shows what was paid:
            // 11003 is 10000 for surviving, 1000 for a combo of three and 3 for its rows.
            d.Configuration->Rules.Score = {1, 100, 1000, 0, 10000};
        });
        if (mode) o.Mode(*mode);
        auto game = std::make_unique<GameFixture>(o);
        EXPECT_TRUE(game->Settle());
        // The handler writes to the test object, so the game must not outlive it; the tests keep
        // the game in a local variable.
        game->gm().OnGameEndedEvent.Add(this, 0, [this]() { ++ended; });
        return game;
    }
    int ended = 0;
    const GameMode daily = GameMode::Daily(*CalendarDate::Parse("2026-12-25"));
};

TEST_F(GameRecordTest, EachTurnScoresItsRowsItsComboAndItsSurvival) {
    struct Case {
        const char* name;
        int fullRows;  ///< rows the vertical line completes
        int score;
    };
    const Case cases[] = {{"nothing cleared", 0, 10000},
                          {"one row", 1, 10001},
                          {"a combo of two", 2, 10102},
                          {"a combo of three", 3, 11003}};
    for (const Case& c : cases) {
        auto game = Start(std::nullopt);
        Rows rows(16, "........");
        // The gaps lie above each other in column 3 of the top rows, so the line closes them all
        // only if it travels up to the top edge.
        for (int r = 0; r < c.fullRows; ++r) rows[size_t(r)] = "111.1111";
        rows[8] = "2.......";  // the board is never emptied
        game->SetBoard(rows);
        game->Draw(kLineAt3);
        ASSERT_TRUE(game->Settle()) << c.name;
        const GameTally& t = game->gm().CurrentGame();
        EXPECT_EQ(t.Turns, 1) << c.name;
        EXPECT_EQ(t.Rows, c.fullRows) << c.name;
        // A combo counts once whatever its size: two rows and three rows both give 1.
        EXPECT_EQ(t.Combos, c.fullRows >= 2 ? 1 : 0) << c.name;
        EXPECT_EQ(t.Score, c.score) << c.name;
        EXPECT_EQ(ended, 0) << c.name;
    }
}

TEST_F(GameRecordTest, ALossEndsTheGameInFreePlayAndPlayGoesOnWithANewOne) {
    auto game = Start(std::nullopt);
    game->SetBoard(OneStepFromALoss());
    game->Draw(kLineAt3);
    ASSERT_TRUE(game->Settle());
    EXPECT_EQ(ended, 1);
    // The finished tally moves to LastGame, while CurrentGame is already an empty one for the next
    // game.
    const GameTally& last = game->gm().LastGame();
    EXPECT_TRUE(last.Lost);
    EXPECT_EQ(last.Turns, 1);
    EXPECT_EQ(last.Score, 0) << "a lost turn is not survived";
    EXPECT_EQ(game->gm().CurrentGame(), GameTally());
    // The lost game used one turn of the scene, so the new game begins at 1 although its own tally
    // is back at zero.
    EXPECT_EQ(game->gm().CurrentGameFirstTurn(), 1);
    EXPECT_FALSE(game->gm().GameOver());
    EXPECT_TRUE(game->drawing().CanDraw);
}

TEST_F(GameRecordTest, ADailyGameEndsAtItsFirstLossOrAfterItsTurns) {
    {
        // The braces destroy this game before the second one is created.
        auto game = Start(daily);
        game->SetBoard(OneStepFromALoss());
        game->Draw(kLineAt3);
        ASSERT_TRUE(game->Settle());
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(game->gm().LastGame().Lost);
        EXPECT_TRUE(game->gm().GameOver());
        EXPECT_FALSE(game->drawing().CanDraw);
        EXPECT_EQ(game->CubeCount(), 0) << "no fresh board after the end";
    }
    // Both games report to the same counter, so it has to start again from zero.
    ended = 0;
    {
        auto game = Start(daily, 2);
        Rows rows(16, "........");
        rows[0] = "1.......";
        for (int turn = 0; turn < 2; ++turn) {
            ASSERT_FALSE(game->gm().GameOver()) << turn;
            // The board is set afresh each turn, so nothing left by the first line can fill a row
            // or cause a loss in the second.
            game->SetBoard(rows);
            game->Draw(kLineAt3);
            ASSERT_TRUE(game->Settle());
        }
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(game->gm().GameOver());
        EXPECT_FALSE(game->gm().LastGame().Lost);
        EXPECT_EQ(game->gm().LastGame().Turns, 2);
        // Two survived turns at 10000 each, with no row cleared.
        EXPECT_EQ(game->gm().LastGame().Score, 20000);
        EXPECT_FALSE(game->drawing().CanDraw);
        const Rows before = game->Board();
        // Column 5 is clear of the earlier lines, so only the end of the game can refuse this
        // drawing.
        game->Draw({{5, 1}, {5, 2}, {5, 3}, {5, 4}});
        ASSERT_TRUE(game->Settle());
        EXPECT_EQ(game->Board(), before) << "an ended game takes no drawing";
        EXPECT_EQ(game->gm().TurnsInScene(), 2);
    }
}

TEST_F(GameRecordTest, ADailyGameWhoseLossDoesNotEndItPlaysOnAfterTheLoss) {
    GameOptions o;
    // Start has no parameter for this rule, so the game is built here, and its state is asked
    // directly instead of through the counter.
    o.Mode(daily).Edit([](SceneData& d) { d.Configuration->Rules.Daily.LossEndsGame = false; });
    GameFixture game(o);
    ASSERT_TRUE(game.Settle());
    game.SetBoard(OneStepFromALoss());
    game.Draw(kLineAt3);
    ASSERT_TRUE(game.Settle());
    EXPECT_TRUE(game.gm().LastGame().Lost);
    EXPECT_FALSE(game.gm().GameOver());
    EXPECT_TRUE(game.drawing().CanDraw);
}

}  // namespace
}  // namespace upshot::test
