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
    // The storage path is static state shared by all tests. Members are built before the
    // constructor's body runs, so the temporary folder already exists, and each test gets its own.
    GameInProgressTest() { Storage::SetPersistentDataPath(save.Path()); }
    TempDir save;
};

TEST_F(GameInProgressTest, AGameSurvivesASaveAndALoadAndClearRemovesIt) {
    EXPECT_FALSE(GameInProgress::Load().has_value()) << "no file: no game";
    GameInProgress game;
    // The values are all different and none is zero, so two members swapped or one dropped on the
    // way through the file would show up.
    game.Result = {2, 7, 1, 3, 40, 61.5};
    game.Save();
    const auto read = GameInProgress::Load();
    ASSERT_TRUE(read.has_value());
    // Comparing the JSON of both covers the members that are not checked one by one below.
    EXPECT_EQ(read->ToJson(), game.ToJson());
    EXPECT_EQ(read->Result.Turns, 40);
    EXPECT_DOUBLE_EQ(read->Result.Seconds, 61.5);
    GameInProgress::Clear();
    EXPECT_FALSE(GameInProgress::Load().has_value());
}

TEST_F(GameInProgressTest, AnUnreadableFileIsKeptAsideAndReadsAsNoGame) {
    // The texts go from broken syntax to wrong structure, a missing or different version, wrong
    // types and a negative count. The last one is well formed, but its values contradict each
    // other: a bestCombo of 3 with only 1 row.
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
        // The copy must hold the text of this round, so a newer unreadable file replaces the copy
        // kept from an earlier one.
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

TEST_F(GameInProgressTest, TheBoardSurvivesASaveAndADamagedOneCostsTheRecordNothing) {
    GameInProgress game;
    game.Result.Rows = 3;
    GameInProgress::SavedBoard board;
    board.Mode = GameMode::Daily(CalendarDate{2026, 12, 25});
    board.Tutorial = true;
    board.DataHash = "0123456789abcdef";
    board.GameVersion = "1.2.3";
    // Two turns of four cells each, listed in an order that must survive the round trip, since
    // Turns is compared as it stands.
    board.Turns = {{{3, 1}, {3, 2}, {3, 3}, {3, 4}}, {{0, 1}, {1, 1}, {2, 1}, {1, 2}}};
    game.Board = board;
    game.Save();
    const auto read = GameInProgress::Load();
    ASSERT_TRUE(read.has_value() && read->Board.has_value());
    EXPECT_EQ(read->ToJson(), game.ToJson());
    EXPECT_EQ(read->Board->Turns, board.Turns);
    EXPECT_TRUE(read->Board->Mode.IsDaily());
    EXPECT_EQ(read->Board->Mode.Seed, board.Mode.Seed);

    // Leaves the outer object open after the board's key. The closing brace is added in the loop,
    // after the damaged board.
    const std::string head = R"({"version":1,"game":{"rows":3},"board":)";
    // The seven objects have one flaw each: an unknown mode, a negative seed, month 13, a turn of
    // three numbers, a negative coordinate, turns given as text, and no tutorial member.
    const std::vector<std::string> damaged = {
        "3",
        R"({"mode":"later","seed":1,"tutorial":false,"data":"","gameVersion":"","turns":[]})",
        R"({"mode":"free","seed":-1,"tutorial":false,"data":"","gameVersion":"","turns":[]})",
        R"({"mode":"daily","date":"2026-13-01","seed":1,"tutorial":false,"data":"","gameVersion":"","turns":[]})",
        R"({"mode":"free","seed":1,"tutorial":false,"data":"","gameVersion":"","turns":[[1,2,3]]})",
        R"({"mode":"free","seed":1,"tutorial":false,"data":"","gameVersion":"","turns":[[1,-2]]})",
        R"({"mode":"free","seed":1,"tutorial":false,"data":"","gameVersion":"","turns":"1,2"})",
        R"({"mode":"free","seed":1,"data":"","gameVersion":"","turns":[]})",
    };
    for (const std::string& b : damaged) {
        GameInProgress out;
        std::string problem;
        // A bad board is not a failure of the whole file. FromJson still returns true and keeps
        // the rows, leaves Board empty and gives the reason in BoardProblem, separate from the
        // problem argument.
        ASSERT_TRUE(GameInProgress::FromJson(head + b + "}", out, problem)) << b << ": " << problem;
        EXPECT_EQ(out.Result.Rows, 3) << b;
        EXPECT_FALSE(out.Board.has_value()) << b;
        EXPECT_FALSE(out.BoardProblem.empty()) << b;
    }
}

}  // namespace
}  // namespace upshot::test
