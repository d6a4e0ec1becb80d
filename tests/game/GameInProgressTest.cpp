// The game in progress in the save folder: a round trip, no file, and unreadable files kept
// aside and read as no game.

#include <gtest/gtest.h>

#include "game/GameInProgress.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

class GameInProgressTest : public ::testing::Test {
protected:
    GameInProgressTest() { Storage::SetPersistentDataPath(save.Path()); }
    TempDir save;
};

TEST_F(GameInProgressTest, AGameSurvivesASaveAndALoadAndClearRemovesIt) {
    EXPECT_FALSE(GameInProgress::Load().has_value()) << "no file: no game";
    GameInProgress game;
    game.Result = {2, 7, 1, 3, 40, 61.5};
    game.Save();
    const auto read = GameInProgress::Load();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->ToJson(), game.ToJson());
    EXPECT_EQ(read->Result.Turns, 40);
    EXPECT_DOUBLE_EQ(read->Result.Seconds, 61.5);
    GameInProgress::Clear();
    EXPECT_FALSE(GameInProgress::Load().has_value());
}

TEST_F(GameInProgressTest, AnUnreadableFileIsKeptAsideAndReadsAsNoGame) {
    const std::vector<std::string> bad = {
        "{not json",
        "[1]",
        R"({"game":{"rows":1}})",
        R"({"version":2,"game":{"rows":1}})",
        R"({"version":1,"game":3})",
        R"({"version":1,"game":{"rows":-1}})",
        R"({"version":1,"game":{"turns":"many"}})",
        R"({"version":1,"game":{"rows":1,"bestCombo":3}})",
    };
    for (const std::string& text : bad) {
        Storage::WriteAllText(GameInProgress::FilePath(), text);
        EXPECT_FALSE(GameInProgress::Load().has_value()) << text;
        EXPECT_EQ(Storage::ReadAllText(GameInProgress::CorruptCopyPath()), text);
        EXPECT_FALSE(Storage::Exists(GameInProgress::FilePath())) << text;
    }
    // Members missing from the game keep their empty values.
    Storage::WriteAllText(GameInProgress::FilePath(), R"({"version":1,"game":{"rows":4}})");
    const auto read = GameInProgress::Load();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Result.Rows, 4);
    EXPECT_EQ(read->Result.Turns, 0);
}

}  // namespace
}  // namespace upshot::test
