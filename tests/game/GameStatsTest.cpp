// The lasting stats record: a round trip through the save folder, the bests of finished games,
// and an unreadable file kept aside while the game starts with empty stats.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/GameStats.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

// The test framework builds a new fixture for every test, so each one starts with its own empty
// save folder. The folder is a member and exists before the constructor's body hands its path to
// Storage.
class GameStatsTest : public ::testing::Test {
protected:
    GameStatsTest() { Storage::SetPersistentDataPath(save.Path()); }
    TempDir save;
};

TEST_F(GameStatsTest, FinishedGamesRaiseTheBestsAndTheRecordSurvivesASaveAndALoad) {
    EXPECT_EQ(GameStats::Load().GamesPlayed, 0) << "no file: empty stats";
    GameStats stats;
    // Each best is kept by itself, not as one best game: the first game gives the most missions,
    // turns and score, the second the most rows, 9 against 7. The rows also add up, 7 + 9 = 16.
    stats.AddGame({2, 7, 1, 3, 40, 61.5, 310});
    stats.AddGame({1, 9, 0, 1, 12, 20.0, 95});
    stats.AddTime(81.5);
    EXPECT_EQ(stats.GamesPlayed, 2);
    EXPECT_EQ(stats.TotalRows, 16);
    EXPECT_EQ(stats.BestMissions, 2);
    EXPECT_EQ(stats.BestRows, 9);
    EXPECT_EQ(stats.BestCombo, 3);
    EXPECT_EQ(stats.BestCombos, 1);
    EXPECT_EQ(stats.BestTurns, 40);
    EXPECT_DOUBLE_EQ(stats.BestSeconds, 61.5);
    EXPECT_EQ(stats.BestScore, 310);
    stats.Save();
    const GameStats read = GameStats::Load();
    // Comparing the whole text covers every stored member, including those not checked one by one
    // above.
    EXPECT_EQ(read.ToJson(), stats.ToJson());
    EXPECT_TRUE(read.Writable());
}

TEST_F(GameStatsTest, AFileOfAnOlderBuildWithoutAScoreLoadsWithABestScoreOfZero) {
    Storage::WriteAllText(GameStats::FilePath(),
                          R"({"gamesPlayed":3,"bestMissions":1,"totalRows":12,"bestCombo":2,)"
                          R"("timePlayed":90.5,"bestRows":6,"bestCombos":1,"bestTurns":20,)"
                          R"("bestSeconds":40.0})");
    const GameStats read = GameStats::Load();
    EXPECT_TRUE(read.Writable());
    EXPECT_EQ(read.GamesPlayed, 3);
    EXPECT_EQ(read.BestScore, 0);
}

TEST_F(GameStatsTest, AnUnreadableFileIsKeptAsideAndTheGameStartsWithEmptyStats) {
    // The first text is no JSON at all, the second is valid JSON but not an object, and the last
    // two hold a member of the wrong type. All four count as unreadable as a whole.
    const std::vector<std::string> bad = {"{not json", "[1,2]", R"({"gamesPlayed":true})",
                                          R"({"totalRows":"many"})"};
    for (const std::string& text : bad) {
        Storage::WriteAllText(GameStats::FilePath(), text);
        GameStats read = GameStats::Load();
        EXPECT_EQ(read.GamesPlayed, 0) << text;
        EXPECT_EQ(read.TotalRows, 0) << text;
        EXPECT_TRUE(read.Writable());
        // The copy holds the exact bytes of this round, so a later unreadable file replaces the
        // copy of an earlier one.
        EXPECT_EQ(Storage::ReadAllText(GameStats::CorruptCopyPath()), text);
        // The record is still writable, so saving puts a valid empty file where the unreadable one
        // was, and the next load finds nothing wrong.
        read.Save();
        EXPECT_EQ(GameStats::Load().ToJson(), GameStats().ToJson());
    }
    // A member missing from the file keeps its empty value; the others are read.
    Storage::WriteAllText(GameStats::FilePath(), R"({"gamesPlayed":4})");
    EXPECT_EQ(GameStats::Load().GamesPlayed, 4);
}

TEST_F(GameStatsTest, StoredValuesBeyondTheirBoundsAreHeldAtTheBoundNotDiscarded) {
    struct Case {
        const char* member;
        const char* stored;
        // One type serves counts and seconds alike, since a double holds 2147483647 exactly.
        double read;
    };
    // The extremes go past 64-bit as well as 32-bit ranges: 18446744073709551615 does not even fit
    // a signed 64-bit integer, and cut down to 32 bits it would read as -1 instead of the upper
    // bound.
    const Case cases[] = {
        {"gamesPlayed", "-3", 0},
        {"totalRows", "2147483648", 2147483647},
        {"totalRows", "18446744073709551615", 2147483647},
        {"bestCombo", "-9223372036854775808", 0},
        {"timePlayed", "1000000000001.5", 1e12},
        {"bestSeconds", "-0.5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.stored);
        Storage::WriteAllText(GameStats::FilePath(), std::string(R"({"bestTurns":12,")") +
                                                         c.member + "\":" + c.stored + "}");
        // The capture starts right before the load and is new in each round, so exactly one
        // warning is expected, and it must name the member.
        LogCapture log;
        const GameStats read = GameStats::Load();
        const nlohmann::json j = nlohmann::json::parse(read.ToJson());
        EXPECT_DOUBLE_EQ(j[c.member].get<double>(), c.read);
        EXPECT_EQ(read.BestTurns, 12) << "the rest of the file was discarded";
        // A value out of bounds is corrected in place; unlike a wrong type, it does not make the
        // file count as corrupt.
        EXPECT_FALSE(Storage::Exists(GameStats::CorruptCopyPath()));
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_NE(log.Texts(LogLevel::Warning)[0].find(c.member), std::string::npos);
    }
}

TEST_F(GameStatsTest, CountsAtTheirLimitStayThereAndTheSavedFileReadsBack) {
    // Both counts already stand at the largest 32-bit integer, where one more game or row would
    // overflow. The time is 1 second short of its bound of 1e12, so adding 10 must stop at the
    // bound.
    Storage::WriteAllText(
        GameStats::FilePath(),
        R"({"gamesPlayed":2147483647,"totalRows":2147483647,"timePlayed":999999999999})");
    GameStats stats = GameStats::Load();
    stats.AddGame({1, 1, 0, 1, 1, 10.0});
    stats.AddTime(10.0);
    stats.Save();
    // Capturing begins after the save, so a warning here could only come from reading back what
    // was just written.
    LogCapture log;
    const GameStats read = GameStats::Load();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "the saved file is beyond its own bounds";
    EXPECT_EQ(read.GamesPlayed, GameStats::MaxCount);
    EXPECT_EQ(read.TotalRows, GameStats::MaxCount);
    EXPECT_DOUBLE_EQ(read.TimePlayed, GameStats::MaxSeconds);
}

TEST_F(GameStatsTest, TwoCopiesOfTheGameAddTheirGamesInsteadOfErasingEachOther) {
    // Both copies load before either saves, so neither has seen the other's games.
    GameStats one = GameStats::Load();
    GameStats two = GameStats::Load();
    one.AddGame({1, 5, 0, 2, 10, 30});
    one.AddGame({0, 2, 0, 1, 4, 12});
    one.AddGame({3, 9, 1, 3, 20, 50});
    one.AddTime(92);
    one.Save();
    two.AddGame({2, 4, 2, 4, 7, 20});
    two.AddTime(20);
    // Saving adds only this copy's own gains to what the file holds by now: 3 + 1 games, 16 + 4
    // rows and 92 + 20 seconds. Writing its own totals instead would leave 1 game.
    two.Save();
    // Gains already saved must not be added a second time, or the record would show 7 games.
    one.Save();  // nothing new of its own: the other copy's game stays
    const GameStats read = GameStats::Load();
    EXPECT_EQ(read.GamesPlayed, 4);
    EXPECT_EQ(read.TotalRows, 20);
    EXPECT_DOUBLE_EQ(read.TimePlayed, 112);
    EXPECT_EQ(read.BestMissions, 3);
    EXPECT_EQ(read.BestCombo, 4);
    EXPECT_EQ(read.BestCombos, 2);
    EXPECT_EQ(read.BestTurns, 20);
    EXPECT_EQ(one.GamesPlayed, 4) << "the saving copy shows the merged record";
}

}  // namespace
}  // namespace upshot::test

namespace upshot::test {
namespace {

CalendarDate Day(const char* text) {
    // The text has to be a real date, because an empty result is dereferenced without a check.
    return *CalendarDate::Parse(text);
}

TEST_F(GameStatsTest, TheFirstDailyGameOfADayCountsAndLaterOnesArePractice) {
    GameStats stats;
    EXPECT_EQ(stats.AddDailyGame(Day("2026-12-24"), 300), DailyOutcome::Counted);
    EXPECT_EQ(stats.AddDailyGame(Day("2026-12-24"), 500), DailyOutcome::Practice);
    EXPECT_EQ(stats.AddDailyGame(Day("2026-12-24"), 100), DailyOutcome::Practice);
    // A day played out of order (a clock set back) still finds its place.
    EXPECT_EQ(stats.AddDailyGame(Day("2026-12-22"), 50), DailyOutcome::Counted);
    const DailyDay* day = stats.DailyOf(Day("2026-12-24"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->Score, 300) << "the counted game is the first";
    EXPECT_EQ(day->Best, 500) << "practice raises the day's best";
    EXPECT_EQ(day->Games, 3);
    EXPECT_EQ(stats.DailyOf(Day("2026-12-23")), nullptr);
    // Four games make two entries, one for each date, and they stand in date order although the
    // 22nd was played last.
    ASSERT_EQ(stats.Daily.size(), 2u);
    EXPECT_EQ(stats.Daily[0].Date, Day("2026-12-22"));

    stats.Save();
    const GameStats read = GameStats::Load();
    EXPECT_EQ(read.ToJson(), stats.ToJson());
    ASSERT_NE(read.DailyOf(Day("2026-12-24")), nullptr);
    EXPECT_EQ(read.DailyOf(Day("2026-12-24"))->Best, 500);
}

TEST_F(GameStatsTest, TheStreakCountsDaysInARowUpToTodayOrYesterday) {
    struct Case {
        std::vector<const char*> days;
        const char* today;
        int streak;
        int best;
    };
    // The streak is counted back from today, or from yesterday while today is unplayed. With the
    // 20th to 22nd, 24th and 25th played, the gap on the 23rd leaves a streak of 2, while the best
    // stays 3. A day after today adds to the best but not to the streak.
    const std::vector<Case> cases = {
        {{}, "2026-12-25", 0, 0},
        {{"2026-12-25"}, "2026-12-25", 1, 1},
        {{"2026-12-24"}, "2026-12-25", 1, 1},  // today not played yet: the streak stands
        {{"2026-12-23"}, "2026-12-25", 0, 1},  // a day missed ends it
        {{"2026-12-30", "2026-12-31", "2027-01-01"}, "2027-01-01", 3, 3},
        {{"2026-12-20", "2026-12-21", "2026-12-22", "2026-12-24", "2026-12-25"},
         "2026-12-25",
         2,
         3},
        {{"2026-12-24", "2026-12-25", "2026-12-26"}, "2026-12-25", 2, 3},  // a day after today
        {{"2028-02-28", "2028-02-29", "2028-03-01"}, "2028-03-01", 3, 3},
    };
    for (const Case& c : cases) {
        GameStats stats;
        for (const char* d : c.days) stats.AddDailyGame(Day(d), 10);
        // The current streak depends on the day asked about, whereas the best one looks at the
        // stored days alone.
        EXPECT_EQ(stats.DailyStreak(Day(c.today)), c.streak) << testing::PrintToString(c.days);
        EXPECT_EQ(stats.BestDailyStreak(), c.best) << testing::PrintToString(c.days);
    }
}

TEST_F(GameStatsTest, DailyEntriesThatCannotBeTrueMakeTheFileUnreadable) {
    // In order: not a list, an impossible date, no date, a score above the day's best, no games
    // played, a negative score, and the same date twice. Unlike counts out of bounds, these are
    // refused rather than corrected.
    for (const char* daily : {
             R"("yes")",
             R"([{"date":"2026-02-30","score":1,"best":1,"games":1}])",
             R"([{"score":1,"best":1,"games":1}])",
             R"([{"date":"2026-12-25","score":5,"best":1,"games":1}])",
             R"([{"date":"2026-12-25","score":1,"best":1,"games":0}])",
             R"([{"date":"2026-12-25","score":-1,"best":1,"games":1}])",
             R"([{"date":"2026-12-25","score":1,"best":1,"games":1},)"
             R"({"date":"2026-12-25","score":1,"best":1,"games":1}])",
         }) {
        // The other member is valid, so the refusal can only come from the daily part.
        const std::string text = std::string(R"({"gamesPlayed":2,"daily":)") + daily + "}";
        GameStats out;
        std::string problem;
        EXPECT_FALSE(GameStats::FromJson(text, out, problem)) << daily;
        EXPECT_FALSE(problem.empty());
    }
    // A file of a build before the daily board has no daily member and loads.
    GameStats out;
    std::string problem;
    EXPECT_TRUE(GameStats::FromJson(R"({"gamesPlayed":2,"totalRows":9})", out, problem));
    EXPECT_TRUE(out.Daily.empty());
    // An empty list is left out when writing, so such a file does not gain the member just by
    // being saved.
    EXPECT_EQ(out.ToJson().find("daily"), std::string::npos);
}

}  // namespace
}  // namespace upshot::test
