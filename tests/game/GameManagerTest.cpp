// The game manager's board services, warning and creation with and without the tutorial.

#include <gtest/gtest.h>

#include "missions/MissionController.h"
#include "platform/KeyValueStore.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

// A board is written as text with one string per row, the top row first, eight characters wide,
// and a dot for an empty cell.
std::vector<std::string> EmptyRows(int n = 16) {
    return std::vector<std::string>(size_t(n), "........");
}

/// A board with one cube at row `y` (counted from the bottom) in column 2.
std::vector<std::string> OneCubeAt(int y) {
    // The text starts at the top, so row y is at index 15 - y: a cube in row 5 goes into rows[10].
    auto rows = EmptyRows();
    rows[size_t(15 - y)][2] = '1';
    return rows;
}

class GameManagerTest : public ::testing::Test {
protected:
    // The game must be at rest before a test replaces the board. The check is an EXPECT because
    // gtest's ASSERT macros return from the function and cannot be used in a constructor.
    GameManagerTest() { EXPECT_TRUE(game.Settle()); }
    GameFixture game;
};

TEST_F(GameManagerTest, AnEmptyBoardHasNoBlocksAndTheTopRowAsLowest) {
    game.SetBoard(EmptyRows());
    EXPECT_FALSE(game.gm().AnyBlocksExist());
    // With no cube to measure, the result is the top row, 15, so a caller cannot tell this apart
    // from a lowest cube in row 15 without asking AnyBlocksExist.
    EXPECT_EQ(game.gm().GetMinCubeHeight(), 15);
    EXPECT_FALSE(game.gm().CheckLoseCondition());
}

TEST_F(GameManagerTest, TheLoseRowIsTheFirstRowAboveTheDrawingArea) {
    // Rows are counted from 0, so the height of the drawing area is also the index of the first
    // row above it. With a height of 5, a cube in row 4 is still allowed and one in row 5 loses.
    const int lose = game.config().DrawingAreaHeight;
    game.SetBoard(OneCubeAt(lose - 1));
    EXPECT_FALSE(game.gm().CheckLoseCondition());
    EXPECT_EQ(game.gm().GetMinCubeHeight(), lose - 1);
    game.SetBoard(OneCubeAt(lose));
    EXPECT_TRUE(game.gm().CheckLoseCondition());
    EXPECT_TRUE(game.gm().AnyBlocksExist());
}

TEST_F(GameManagerTest, AHandleToADestroyedCubeCountsAsEmpty) {
    game.SetBoard(OneCubeAt(game.config().DrawingAreaHeight));
    GameObject* cube = game.gm().GridObjects.CubeAt(2, game.config().DrawingAreaHeight);
    ASSERT_NE(cube, nullptr);
    // Destroy takes effect when the frame ends, so the cube still counts until Step has run. After
    // that the grid still holds the handle, but the handle is dead, and all three queries must
    // treat its cell as empty.
    game.engine().Destroy(*cube);
    EXPECT_TRUE(game.gm().CheckLoseCondition()) << "destroyed only at the end of the frame";
    game.Step();
    EXPECT_FALSE(game.gm().CheckLoseCondition());
    EXPECT_FALSE(game.gm().AnyBlocksExist());
    EXPECT_EQ(game.gm().GetMinCubeHeight(), 15);
}

TEST_F(GameManagerTest, TheWarningPlaysEachChangeOnce) {
    Animator& warning = *game.gm().WarningAnimator;
    game.gm().ToggleWarning(false);
    EXPECT_FALSE(warning.GetGameObject().ActiveSelf()) << "hiding a hidden warning does nothing";
    EXPECT_EQ(warning.PlayCount(), 0);
    game.gm().ToggleWarning(true);
    // The second call asks for the state the warning is already in, so the play count below stays
    // at 1 and the animation does not start over.
    game.gm().ToggleWarning(true);
    EXPECT_TRUE(warning.GetGameObject().ActiveSelf());
    EXPECT_EQ(warning.CurrentState(), "WarningShowUp_anim");
    EXPECT_EQ(warning.PlayCount(), 1);
    game.gm().ToggleWarning(false);
    EXPECT_TRUE(warning.GetGameObject().ActiveSelf()) << "stays active for the hide animation";
    EXPECT_EQ(warning.CurrentState(), "WarningHide_anim");
    EXPECT_EQ(warning.PlayCount(), 2);
}

TEST_F(GameManagerTest, SpawnEnemyFigureFillsCellsInOrderAndReplacesHandles) {
    game.SetBoard(EmptyRows());
    GridController::SpawnedObjects spawned;
    const FigureDefinition& line = game.config().Figures[0];
    // An empty list of cells is legal: nothing is spawned and the output list stays empty.
    game.gm().SpawnEnemyFigure(line, {}, spawned);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(game.gm().AnyBlocksExist());

    game.gm().SpawnEnemyFigure(line, {{1, 10}, {2, 10}}, spawned);
    ASSERT_EQ(spawned.size(), 2u);
    // The output pairs each cell with its cube in the order in which the cells were given.
    EXPECT_EQ(spawned[0].first, Int2(1, 10));
    EXPECT_EQ(spawned[1].first, Int2(2, 10));
    ObjectHandle old = game.gm().GridObjects(1, 10);
    EXPECT_EQ(old, spawned[0].second);
    // One cell is one unit, so the column and row are used directly as x and y.
    EXPECT_EQ(old->GetTransform().Position(), Vec3(1, 10, -0.5f));

    const FigureDefinition& square = game.config().Figures[1];
    // Only the cells passed in are filled, here one, whatever the number of cells in the figure's
    // own shape.
    game.gm().SpawnEnemyFigure(square, {{1, 10}}, spawned);
    EXPECT_NE(game.gm().GridObjects(1, 10), old);
    EXPECT_TRUE(old.IsAlive()) << "the replaced cube is not destroyed";
    // Row 10 is at index 15 - 10 = 5. The digits are figure indices: the square (1) has taken
    // column 1, and the line (0) keeps column 2.
    EXPECT_EQ(game.Board()[5], ".10.....");
}

TEST_F(GameManagerTest, ATemporaryBlockIsNotInTheGrid) {
    game.SetBoard(EmptyRows());
    // The returned handle is the caller's way to reach this cube, since looking through the grid
    // will not find it.
    ObjectHandle cube = game.gm().SpawnTemporaryBlock({3, 2}, game.drawing().CubeDrawingMaterial);
    ASSERT_TRUE(cube.IsAlive());
    EXPECT_FALSE(game.gm().AnyBlocksExist());
    EXPECT_EQ(cube->GetTransform().Position(), Vec3(3, 2, -0.5f));
    EXPECT_EQ(cube->GetTransform().Parent(), &game.gm().InstancesContainer->GetTransform());
}

TEST(GameManagerCreationTest, RestartBuildsANewGameManager) {
    GameFixture game;
    // A handle can still be asked whether its object is alive after that object is gone, which a
    // plain pointer could not do.
    ObjectHandle first(&game.gm().GetGameObject());
    game.gm().Restart();
    // The old manager is gone and the new one in place only after a frame has run.
    game.Step();
    EXPECT_FALSE(first.IsAlive());
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_FALSE(ObjectHandle(&game.gm().GetGameObject()) == first);
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_TRUE(game.Settle());
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
}

// One combination of the mode and the stored key, with the outcome expected. The key makes a
// difference only for Once.
struct TutorialModeCase {
    const char* mode;
    bool keyStored;
    bool tutorial;
};

TEST(GameManagerCreationTest, TheTutorialStartsByModeAndStoredKey) {
    const TutorialModeCase cases[] = {{"Never", false, false}, {"Never", true, false},
                                      {"Always", false, true}, {"Always", true, true},
                                      {"Once", false, true},   {"Once", true, false}};
    for (const auto& c : cases) {
        // Deferred holds back the start, so that the key can be stored first. Once decides by that
        // key when the game is created, and storing it later would be too late.
        GameFixture game(GameOptions().Set("TutorialMode", c.mode).Deferred());
        if (c.keyStored) KeyValueStore::Instance().SetInt("Tutorial", 1);
        game.Start();
        GameManager& gm = game.gm();
        SCOPED_TRACE(std::string(c.mode) + (c.keyStored ? " with key" : " without key"));
        EXPECT_EQ(gm.IsTutorial(), c.tutorial);
        ASSERT_NE(gm.MissionController(), nullptr);
        // The mission controller exists in both kinds of game, but during the tutorial it has no
        // current mission.
        EXPECT_EQ(gm.MissionController()->CurrentMission() != nullptr, !c.tutorial);
        EXPECT_EQ(gm.TutorialOverlay->ActiveSelf(), c.tutorial);
        EXPECT_EQ(gm.TutorialHand->ActiveSelf(), c.tutorial);
        if (c.tutorial) {
            // The tutorial figures stand where the designer put them: rows 13 to 15 full but
            // for column 3, and the tops of columns 0 to 2 in row 12.
            auto board = game.Board();
            EXPECT_EQ(board[0], "110.0000");
            EXPECT_EQ(board[1], "110.1111");
            EXPECT_EQ(board[2], "110.1111");
            EXPECT_EQ(board[3], "110.....");
            // Six figures of four cells: 7 + 7 + 7 + 3 cubes in the four rows checked above.
            EXPECT_EQ(game.CubeCount(), 24);
        }
    }
}

TEST(GameManagerCreationTest, ATutorialFigureThatWouldCompleteARowIsNotPlaced) {
    GameFixture game(GameOptions().Set("TutorialMode", "Always").Edit([](SceneData& d) {
        // A standing line in column 3, the gap the other figures leave in rows 13 to 15.
        d.Configuration->TutorialFigures.push_back({0, Int2(3, 15), 5});
    }));
    EXPECT_TRUE(game.log().Contains("Cannot spawn predefined figure 6 (Line)"));
    EXPECT_EQ(game.CubeCount(), 24) << "the six figures before it stay";
    auto board = game.Board();
    EXPECT_EQ(board[0], "110.0000");
    EXPECT_EQ(board[1], "110.1111");
    EXPECT_EQ(board[2], "110.1111");
    EXPECT_EQ(board[3], "110.....");
    EXPECT_TRUE(game.gm().IsTutorial()) << "the game goes on";
}

TEST(GameManagerCreationTest, ATutorialFigureThatDoesNotFitStopsPlacementWithItsIndexAndName) {
    GameFixture game(GameOptions().Set("TutorialMode", "Always").Edit([](SceneData& d) {
        // Figure 0 already lies in row 15 up to column 7, so the square moved there finds its
        // anchor cell taken.
        d.Configuration->TutorialFigures[2].Offset = Int2(7, 15);
    }));
    EXPECT_TRUE(game.log().Contains("Cannot spawn predefined figure 2 (Square)"));
    // Figures 0 and 1 give 2 x 4 = 8 cubes. Placement ends at the first figure that fails, so the
    // later ones are missing too, even if they would have fitted.
    EXPECT_EQ(game.CubeCount(), 8) << "the figures placed before it stay";
    EXPECT_TRUE(game.gm().IsTutorial()) << "the game goes on";
    // Runs on for many frames to show that the error is logged once at creation and not again
    // while the game is played.
    game.Steps(120);
    EXPECT_EQ(game.log().Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace upshot::test
