// The lasting stats record: a round trip through the save folder, the bests of finished games,
// and an unreadable file kept aside while the game starts with empty stats.

#include <gtest/gtest.h>

#include "game/GameStats.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

class GameStatsTest : public ::testing::Test {
protected:
    GameStatsTest() { Storage::SetPersistentDataPath(save.Path()); }
    TempDir save;
};

TEST_F(GameStatsTest, FinishedGamesRaiseTheBestsAndTheRecordSurvivesASaveAndALoad) {
    EXPECT_EQ(GameStats::Load().GamesPlayed, 0) << "no file: empty stats";
    GameStats stats;
    stats.AddGame({2, 7, 1, 3, 40, 61.5});
    stats.AddGame({1, 9, 0, 1, 12, 20.0});
    stats.AddTime(81.5);
    EXPECT_EQ(stats.GamesPlayed, 2);
    EXPECT_EQ(stats.TotalRows, 16);
    EXPECT_EQ(stats.BestMissions, 2);
    EXPECT_EQ(stats.BestRows, 9);
    EXPECT_EQ(stats.BestCombo, 3);
    EXPECT_EQ(stats.BestCombos, 1);
    EXPECT_EQ(stats.BestTurns, 40);
    EXPECT_DOUBLE_EQ(stats.BestSeconds, 61.5);
    stats.Save();
    const GameStats read = GameStats::Load();
    EXPECT_EQ(read.ToJson(), stats.ToJson());
    EXPECT_TRUE(read.Writable());
}

TEST_F(GameStatsTest, AnUnreadableFileIsKeptAsideAndTheGameStartsWithEmptyStats) {
    const std::vector<std::string> bad = {"{not json", "[1,2]", R"({"gamesPlayed":-3})",
                                          R"({"totalRows":"many"})"};
    for (const std::string& text : bad) {
        Storage::WriteAllText(GameStats::FilePath(), text);
        const GameStats read = GameStats::Load();
        EXPECT_EQ(read.GamesPlayed, 0) << text;
        EXPECT_EQ(read.TotalRows, 0) << text;
        EXPECT_TRUE(read.Writable());
        EXPECT_EQ(Storage::ReadAllText(GameStats::CorruptCopyPath()), text);
        read.Save();
        EXPECT_EQ(GameStats::Load().ToJson(), GameStats().ToJson());
    }
    // A member missing from the file keeps its empty value; the others are read.
    Storage::WriteAllText(GameStats::FilePath(), R"({"gamesPlayed":4})");
    EXPECT_EQ(GameStats::Load().GamesPlayed, 4);
}

}  // namespace
}  // namespace upshot::test
