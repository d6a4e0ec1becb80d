// Enemy figure placement: the rules, the shuffles and their draws, the early end.

#include <gtest/gtest.h>

#include "framework/util/CollectionsExtensions.h"
#include "game/Transformations.h"
#include "support/GameFixture.h"
#include "support/ScriptedRandom.h"

namespace upshot::test {
namespace {

std::vector<std::string> Rows(int n, const char* row = "........") {
    return std::vector<std::string>(size_t(n), row);
}

class GridPlacementTest : public ::testing::Test {
protected:
    GridPlacementTest() {
        EXPECT_TRUE(game.Settle());
        game.SetBoard(Rows(16));
    }
    /// No row between the lowest and highest occupied cell of the top band is full.
    bool AnyRowFull() const {
        for (int y = 0; y < 16; ++y)
            if (game.grid().CheckTetris(y)) return true;
        return false;
    }
    GameFixture game;
};

TEST_F(GridPlacementTest, CheckTetrisCountsTheAdditionalCells) {
    auto rows = Rows(16);
    rows[15 - 7] = "111.1111";
    game.SetBoard(rows);
    EXPECT_FALSE(game.grid().CheckTetris(7));
    const std::vector<Int2> gap = {{3, 7}};
    EXPECT_TRUE(game.grid().CheckTetris(7, &gap));
    const std::vector<Int2> elsewhere = {{3, 8}};
    EXPECT_FALSE(game.grid().CheckTetris(7, &elsewhere));
}

TEST_F(GridPlacementTest, RandomPlacementHangsFiguresFromTheTopWithoutFillingARow) {
    for (int round = 0; round < 40; ++round) {
        game.SetBoard(Rows(16));
        game.grid().SpawnRandomFigures(8);
        EXPECT_FALSE(AnyRowFull());
        EXPECT_EQ(game.CheckBoardConsistency(), "");
        // Every column's top cell is an anchor: some figure touches the top row.
        EXPECT_NE(game.Board()[0], "........");
        EXPECT_EQ(game.CubeCount() % 4, 0);
    }
}

TEST_F(GridPlacementTest, AFigureIsNeverPlacedOverABlockOrOutsideTheBoard) {
    // Rows 13 to 15 full but for one column, which the figures can only enter vertically.
    auto rows = Rows(16);
    rows[0] = rows[1] = rows[2] = "1111.111";
    game.SetBoard(rows);
    game.grid().SpawnRandomFigures(8);
    auto board = game.Board();
    EXPECT_EQ(board[0], "1111.111") << "a full row would have been made";
    EXPECT_EQ(game.CubeCount(), 21);
}

TEST_F(GridPlacementTest, TheShufflesDrawInTheStatedOrder) {
    ScopedScriptedRandom random;  // every draw answers its lower bound
    Task t = game.grid().SpawnRandomFigures(1);
    // Column shuffle: 8 columns, 7 draws j in [0, n) for n = 8 .. 2; then at the first anchor a
    // figure shuffle (5 figures, 4 draws) and a matrix shuffle (16 entries, 15 draws).
    const auto& ints = random.log.ints;
    ASSERT_GE(ints.size(), 7u + 4u + 15u);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(ints[size_t(k)].b, 8 - k);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ints[size_t(7 + k)].b, 5 - k);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(ints[size_t(11 + k)].b, 16 - k);
    EXPECT_EQ(ints.size(), 26u) << "one figure placed at the first anchor ends the placement";
    EXPECT_TRUE(t.IsCompleted()) << "the count reached zero: no drop-in, no bounce";
    EXPECT_EQ(game.CubeCount(), 4);
    // The placed cubes stand on their cells at once.
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 16; ++y) {
            if (GameObject* c = game.gm().GridObjects.CubeAt(x, y)) {
                EXPECT_EQ(c->GetTransform().Position(), Vec3(float(x), float(y), -0.5f));
            }
        }
    }
}

TEST_F(GridPlacementTest, ThePlacementReordersTheSharedTableInPlace) {
    const auto table = Transformations::Matrices();
    const std::vector<Mat4> before = *table;
    // Columns: 7 draws; figures: 4 draws; matrices: j = 3 for n = 16, then 0 for the rest.
    std::deque<int> draws(7 + 4, 0);
    draws.push_back(3);
    ScopedScriptedRandom random(draws);
    game.grid().SpawnRandomFigures(1);
    std::vector<Mat4> expected = before;
    std::swap(expected[3], expected[15]);
    for (size_t n = 15; n > 1; --n) std::swap(expected[0], expected[n - 1]);
    EXPECT_EQ(Transformations::Matrices().get(), table.get()) << "the same array object";
    EXPECT_EQ(*table, expected);
}

TEST(GridPlacementNarrowTest, ABoardNarrowerThanTheCountTriesEveryColumnOnceAndAnimates) {
    GameFixture game(GameOptions().Set("GridSize", "5,14"));
    EXPECT_TRUE(game.Settle());
    game.SetBoard(Rows(14, "....."));
    Task t = game.grid().SpawnRandomFigures(8);
    EXPECT_FALSE(t.IsCompleted()) << "fewer than 8 figures fit: the drop-in plays";
    EXPECT_GT(game.CubeCount(), 0);
    EXPECT_TRUE(game.Settle());
    EXPECT_TRUE(t.IsCompleted());
}

TEST(GridPlacementNarrowTest, NothingFittingStillCostsBothAnimations) {
    GameFixture game;
    EXPECT_TRUE(game.Settle());
    auto rows = Rows(16, "1111.111");
    game.SetBoard(rows);
    Task t = game.grid().SpawnRandomFigures(8);
    EXPECT_EQ(game.CubeCount(), 16 * 7);
    const float drop = game.config().SpawnDuration, bounce = game.config().CollisionDuration;
    game.Wait(drop + bounce - 0.05f);
    EXPECT_FALSE(t.IsCompleted());
    game.Wait(0.1f);
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_TRUE(game.grid().CollisionPoints().empty());
}

}  // namespace
}  // namespace upshot::test
