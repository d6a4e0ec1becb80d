// The board's moves: the descent after a turn without a clear, the ascent that closes a cleared
// row, and the drop-in of new enemy figures with the collision cells it leaves.

#include <gtest/gtest.h>

#include <map>

#include "effects/CubeController.h"
#include "game/Transformations.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

// Sets up a board, starts a move and checks two things apart: the grid, which holds the final
// cells as soon as the routine has started, and the cubes' transforms, which follow a curve over
// the next frames. A snapshot from before the move links each cube to its old cell, so that
// FollowMove can compute where it must stand in between. The drop-in tests spawn chosen figures
// through the tutorial list and also read the shared list of collision cells, which path searches
// and drop-ins both write. The expected boards rely on a drawing area of rows 0 to 3.
GameOptions DrawingAreaOfFour() {
    GameOptions options;
    options.settings = {{"TutorialMode", "Never"}, {"DrawingAreaHeight", "4"}};
    return options;
}

/// Every cube of the board with the cell it stands in.
std::map<uint32_t, std::pair<Int2, ObjectHandle>> CubesByCell(const Grid& grid) {
    // Keyed by the cube's id, so that snapshots from before and after a move can be compared cube
    // by cube.
    std::map<uint32_t, std::pair<Int2, ObjectHandle>> cubes;
    for (int x = 0; x < grid.Width(); ++x)
        for (int y = 0; y < grid.Height(); ++y)
            if (GameObject* c = grid.CubeAt(x, y))
                cubes[c->Id().Index] = {Int2(x, y), ObjectHandle(c)};
    return cubes;
}

class DescentTest : public ::testing::Test {
protected:
    DescentTest() : game(DrawingAreaOfFour()) {
        EXPECT_TRUE(game.Settle());
        EXPECT_EQ(game.config().DrawingAreaHeight, 4);
    }

    /// Steps frames of `dt` while `routine` runs, checking that every moved cube stands between
    /// its old and new cell at the curve's progress; returns the last progress shown.
    float FollowMove(Task& routine, const std::map<uint32_t, std::pair<Int2, ObjectHandle>>& before,
                     float start, float dt) {
        const GameConfiguration& config = game.config();
        float lastA = 0;
        for (int frame = 1; frame < 100; ++frame) {
            game.Step(dt);
            const float elapsed = float(game.engine().Time().GameTime) - start;
            if (elapsed > config.DescentDuration) {
                EXPECT_TRUE(routine.IsCompleted()) << "ends in the first frame past its duration";
                return lastA;
            }
            EXPECT_FALSE(routine.IsCompleted()) << "frame " << frame;
            lastA = Clamp01(config.DesentOffsetCurve.Evaluate(elapsed / config.DescentDuration));
            for (auto& [id, entry] : before) {
                auto [cell, cube] = entry;
                // A cube pushed out of the grid is destroyed in the first frame. CellOf would
                // return row -1 for it, and the expected height would be meaningless.
                if (!cube.IsAlive()) continue;
                // The grid already holds the new cell, so the difference of the rows is -1, 0 or
                // 1. A cube going from row 7 to row 6 stands at 6.5 when the curve gives 0.5.
                const Int2 now = CellOf(cube);
                const Vec3 expected =
                    CellPosition(cell) + Vec3(0, float(now.y - cell.y) * lastA, 0);
                EXPECT_NEAR(cube->GetTransform().Position().y, expected.y, 1e-4f)
                    << "cube from " << ToString(cell) << " frame " << frame;
                EXPECT_EQ(cube->GetTransform().Position().x, expected.x);
            }
        }
        ADD_FAILURE() << "never ended";
        return lastA;
    }

    // Searches the whole grid for the cube and gives (-1, -1) if no cell holds it any more, which
    // is how a removed cube is recognised.
    Int2 CellOf(const ObjectHandle& cube) const {
        const Grid& grid = game.gm().GridObjects;
        for (int x = 0; x < grid.Width(); ++x)
            for (int y = 0; y < grid.Height(); ++y)
                if (grid(x, y) == cube) return {x, y};
        return {-1, -1};
    }

    GameFixture game;
};

// Rows 5 to 15 move to 4 to 14. A cube in row 4 has nowhere to go, since row 3 belongs to the
// drawing area, and is destroyed: the one in column 3 leaves a hole, the one in column 5 is
// replaced by the cube above it.
TEST_F(DescentTest, MoveDownLowersEverythingAboveTheDrawingAreaByOneRow) {
    const std::vector<Int2> drawingArea = {{0, 0}, {1, 3}, {3, 3}, {5, 2}};
    std::vector<Int2> cells = {{2, 5}, {2, 7}, {3, 4}, {5, 4}, {5, 5}, {6, 14}, {6, 15}, {7, 15}};
    cells.insert(cells.end(), drawingArea.begin(), drawingArea.end());
    game.SetBoard(RowsWith(cells));
    const Grid& grid = game.gm().GridObjects;
    // Taken before the move, because afterwards the grid no longer leads to these two cubes.
    const ObjectHandle lost3 = grid(3, 4), lost5 = grid(5, 4);
    const auto before = CubesByCell(grid);

    const float start = float(game.engine().Time().GameTime);
    Task move = Awaited(game.grid().MoveDownOneStep());
    // The grid is final at once.
    const std::vector<std::string> expected = {
        "........",  // 15: the top row ends empty
        "......11",  // 14
        "......1.",  // 13
        "........", "........", "........", "........", "........", "........",
        "..1.....",  // 6
        "........",  // 5: nothing was above the removed cube of column 3
        "..1..1..",  // 4: column 5's upper cube replaced the lower one
        ".1.1....",  // 3: the drawing area is never touched
        ".....1..",  // 2
        "........",  // 1
        "1.......",  // 0
    };
    EXPECT_EQ(game.Board(), expected);
    for (auto& [id, entry] : before) {
        auto [cell, cube] = entry;
        if (cube == lost3 || cube == lost5) continue;
        const bool inDrawingArea = cell.y < 4;
        EXPECT_EQ(CellOf(cube), inDrawingArea ? cell : Int2(cell.x, cell.y - 1)) << ToString(cell);
    }
    EXPECT_EQ(CellOf(lost3), Int2(-1, -1));
    // Frames of 0.4 of the duration: the last one inside it ends at 0.8, short of the end.
    const float lastA = FollowMove(move, before, start, game.config().DescentDuration * 0.4f);
    EXPECT_FALSE(lost3.IsAlive()) << "removed with a plain destroy";
    EXPECT_FALSE(lost5.IsAlive());
    EXPECT_EQ(PhysicsWorld::Of(game.engine())->BodyCount(), 0u) << "no fracture, no debris";
    // If the curve had already reached 1, the next check could not tell its last value from a
    // final placement on the cell.
    ASSERT_LT(lastA, 0.99f);
    // This cube came from row 7 and now belongs to cell (2, 6), yet it stays at the height of the
    // last frame inside the duration, 7 - lastA, and not at 6.
    const ObjectHandle moved = grid(2, 6);
    EXPECT_NEAR(moved->GetTransform().Position().y, 7 - lastA, 1e-4f) << "no final placement";
}

// Rows 4 to 7 move to 5 to 8 and leave row 4 empty. Rows above the cleared one and those of the
// drawing area keep their cubes.
TEST_F(DescentTest, MoveUpClosesTheClearedRowFromBelow) {
    // Row 8 has just been cleared.
    game.SetBoard(RowsWith({{2, 3},
                            {2, 5},
                            {2, 6},
                            {2, 7},
                            {4, 5},
                            {4, 6},
                            {5, 5},
                            {5, 7},
                            {6, 7},
                            {6, 9},
                            {6, 10},
                            {0, 4},
                            {7, 12}}));
    const Grid& grid = game.gm().GridObjects;
    const auto before = CubesByCell(grid);
    const float start = float(game.engine().Time().GameTime);
    Task move = Awaited(game.grid().MoveUpOneStep(8));
    const std::vector<std::string> expected = {
        "........", "........", "........",
        ".......1",  // 12: above the row, unchanged
        "........",
        "......1.",  // 10
        "......1.",  // 9
        "..1..11.",  // 8
        "..1.1...",  // 7
        "..1.11..",  // 6
        "1.......",  // 5
        "........",  // 4
        "..1.....",  // 3: the drawing area stays
        "........", "........", "........",
    };
    EXPECT_EQ(game.Board(), expected);
    for (auto& [id, entry] : before) {
        auto [cell, cube] = entry;
        const bool moves = cell.y >= 4 && cell.y < 8;
        EXPECT_EQ(CellOf(cube), moves ? Int2(cell.x, cell.y + 1) : cell) << ToString(cell);
    }
    // Frames of 0.4 of the duration: the last one inside it ends at 0.8, short of the end.
    const float lastA = FollowMove(move, before, start, game.config().DescentDuration * 0.4f);
    ASSERT_LT(lastA, 0.99f);
    EXPECT_NEAR(grid(2, 8)->GetTransform().Position().y, 7 + lastA, 1e-4f) << "no final placement";
}

// With the cleared row at 4 there is no row between it and the drawing area, so nothing is left to
// move. FollowMove then checks that the cubes rest and that the routine still ends in the first
// frame past DescentDuration.
TEST_F(DescentTest, MoveUpAtTheDrawingAreaMovesNothingButStillTakesItsTime) {
    game.SetBoard(RowsWith({{2, 3}, {2, 4}, {2, 5}}));
    const auto before = CubesByCell(game.gm().GridObjects);
    const float start = float(game.engine().Time().GameTime);
    Task move = Awaited(game.grid().MoveUpOneStep(4));
    EXPECT_EQ(CubesByCell(game.gm().GridObjects), before);
    FollowMove(move, before, start, 1.0f / 60.0f);
}

// One drop-in and its outcome. A figure is given as figure index, anchor cell and matrix index, so
// {0, {3, 15}, 5} fills column 3 from row 15 down to row 12.
struct DropCase {
    const char* name;
    std::vector<Int2> board;                ///< older blocks
    std::vector<PredefinedFigure> figures;  ///< placed through the tutorial list
    std::vector<Int2> cells;                ///< the new cubes' cells, in creation order
    std::vector<Int2> collisions;
};

class DropInTest : public DescentTest {
protected:
    void Place(const std::vector<PredefinedFigure>& figures) {
        game.data().Configuration->TutorialFigures = figures;
        Transformations::CreateMatrices();  // tutorial indices refer to the build order
    }
};

TEST_F(DropInTest, NewCubesDropOntoTheirCellsAndTheBottomFacesCollide) {
    // Matrix 0 hangs a line leftward from its anchor, matrix 5 downward.
    const DropCase cases[] = {
        {"a vertical line into an empty column: its lowest cube",
         {},
         {{0, {3, 15}, 5}},
         {{3, 15}, {3, 14}, {3, 13}, {3, 12}},
         {{3, 12}}},
        {"a line in the top row right above four older blocks: all four",
         {{4, 14}, {5, 14}, {6, 14}, {7, 14}, {4, 13}},
         {{0, {7, 15}, 0}},
         {{7, 15}, {6, 15}, {5, 15}, {4, 15}},
         {{7, 15}, {6, 15}, {5, 15}, {4, 15}}},
        {"two figures: the upper does not collide with the lower one of its own batch",
         {},
         {{0, {3, 14}, 5}, {0, {3, 15}, 0}},
         {{3, 14}, {3, 13}, {3, 12}, {3, 11}, {3, 15}, {2, 15}, {1, 15}, {0, 15}},
         {{3, 11}, {2, 15}, {1, 15}, {0, 15}}},
        {"a line standing on the bottom edge: no collision cell, nothing bounces",
         {},
         {{0, {3, 3}, 5}},
         {{3, 3}, {3, 2}, {3, 1}, {3, 0}},
         {}},
    };
    const GameConfiguration& config = game.config();
    // Four frames inside the drop-in, the fifth past it.
    const float dt = config.SpawnDuration / 4.5f;
    // Frame 4 ends at about 0.89 of the duration and frame 5 at about 1.11, which leaves room for
    // rounding on both sides.
    ASSERT_GT(config.SpawnDuration, 4 * dt);
    ASSERT_LT(config.SpawnDuration, 5 * dt);
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetBoard(RowsWith(c.board));
        Place(c.figures);
        const float start = float(game.engine().Time().GameTime);
        // The cubes enter the grid during this call but stand SpawnHeight above their cells, so
        // the grid counts the cells as occupied before the cubes arrive.
        Task spawn = game.grid().SpawnTutorialFigures();
        const Grid& grid = game.gm().GridObjects;
        std::vector<ObjectHandle> cubes;
        for (Int2 cell : c.cells) {
            ASSERT_TRUE(grid.IsOccupied(cell)) << "in the grid at once: " << ToString(cell);
            cubes.push_back(grid[cell]);
            EXPECT_EQ(grid[cell]->GetTransform().Position(),
                      CellPosition(cell) + Vec3(0, config.SpawnHeight, 0));
        }
        for (int frame = 1; frame <= 4; ++frame) {
            game.Step(dt);
            const float elapsed = float(game.engine().Time().GameTime) - start;
            const float a =
                Clamp01(config.SpawnOffsetCurve.Evaluate(elapsed / config.SpawnDuration));
            for (size_t i = 0; i < cubes.size(); ++i)
                EXPECT_NEAR(cubes[i]->GetTransform().Position().y,
                            float(c.cells[i].y) + config.SpawnHeight * (1 - a), 1e-4f)
                    << "frame " << frame;
            if (frame == 4) {
                // Close to 1, the positions checked after the fifth frame could be right without
                // any placement by the routine.
                ASSERT_LT(a, 0.99f) << "the last frame must stop short of the cells";
            }
        }
        game.Step(dt);
        // The drop-in is over: every cube exactly on its cell (the bounce starts from there, its
        // curves at 0), and the shared list holds the bottom faces.
        for (size_t i = 0; i < cubes.size(); ++i)
            EXPECT_EQ(cubes[i]->GetTransform().Position(), CellPosition(c.cells[i]));
        EXPECT_EQ(game.grid().CollisionPoints(), c.collisions);
        EXPECT_FALSE(spawn.IsCompleted()) << "the bounce follows";
        EXPECT_TRUE(game.Settle());
        EXPECT_TRUE(spawn.IsCompleted());
        for (size_t i = 0; i < cubes.size(); ++i)
            EXPECT_EQ(cubes[i]->GetTransform().Position(), CellPosition(c.cells[i]));
    }
}

TEST_F(DropInTest, AnEmptyDropInStillTakesItsTimeAndEmptiesTheSharedList) {
    game.SetBoard(RowsWith({}));
    std::vector<Int2>* collisions = nullptr;
    // Fills the shared list first, so that its being empty later proves that the drop-in cleared
    // it. The pointer keeps referring to that list.
    game.grid().SimulateFigurePathUpwards({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, collisions);
    ASSERT_FALSE(collisions->empty());
    Place({});
    Task spawn = game.grid().SpawnTutorialFigures();
    const GameConfiguration& config = game.config();
    // The waits stop 0.05 before and after each of two moments: SpawnDuration, when the list is
    // emptied, and SpawnDuration + CollisionDuration, when the task completes.
    game.Wait(config.SpawnDuration - 0.05f);
    EXPECT_FALSE(collisions->empty()) << "the drop-in has not ended yet";
    game.Wait(0.1f);
    EXPECT_TRUE(collisions->empty());
    EXPECT_FALSE(spawn.IsCompleted()) << "the bounce of nothing still lasts";
    game.Wait(config.CollisionDuration - 0.1f);
    EXPECT_FALSE(spawn.IsCompleted());
    game.Wait(0.1f);
    EXPECT_TRUE(spawn.IsCompleted());
}

TEST_F(DropInTest, ADropInEndingDuringATurnRefillsTheSharedList) {
    game.SetBoard(RowsWith({}));
    Place({{0, {3, 15}, 5}});
    Task spawn = game.grid().SpawnTutorialFigures();
    game.Wait(game.config().SpawnDuration / 2);
    // A turn's path search fills the list meanwhile.
    std::vector<Int2>* collisions = nullptr;
    game.grid().SimulateFigurePathUpwards({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, collisions);
    // The flat figure has put four cells on the list, which makes the replacement visible: a list
    // that was only appended to would end with five.
    EXPECT_EQ(collisions->size(), 4u);
    game.Wait(game.config().SpawnDuration / 2 + 0.05f);
    EXPECT_EQ(*collisions, (std::vector<Int2>{{3, 12}}))
        << "the drop-in's cells replace the turn's";
    EXPECT_TRUE(game.Settle());
}

}  // namespace
}  // namespace upshot::test
