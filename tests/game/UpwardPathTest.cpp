// The player's shot: how far a drawn figure flies, which of its cells end in contact, and the
// flight itself (registration at once, movement along the ascent curve, no final placement).

#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace upshot::test {
namespace {

// Checks a shot in its two halves: the search, which returns how many rows a figure can rise and
// fills the grid's shared list of end cells, and the flight, which takes that number and the cubes
// already spawned. The search leaves the board as it is; the flight writes the cubes to their end
// cells before they visibly move. Tests set the board first, after the fixture has settled the
// game, then call the grid directly without going through the drawing input.
class UpwardPathTest : public ::testing::Test {
protected:
    // An ASSERT returns from its function, which a constructor cannot do, so a failed settle is
    // recorded and the test body still runs.
    UpwardPathTest() { EXPECT_TRUE(game.Settle()); }
    GameFixture game;
};

struct PathCase {
    const char* name;
    std::vector<Int2> board;
    // The order matters: it decides the order of the end cells within the touching group and
    // within the rest.
    std::vector<Int2> figure;
    int steps;
    // Cells after the rise, not where they were drawn: those that touch a block or the top row
    // come first, then the others.
    std::vector<Int2> collisions;
};

// The shipped board: 8 x 16, drawing area rows 0 to 4.
TEST_F(UpwardPathTest, TheFigureStopsAtTheFirstContactAndListsItsEndCells) {
    // A figure rises by the smallest free gap over its cells. For the different heights, cells in
    // row 1 have gaps of 10 - 1 - 1 = 8, 12 - 1 - 1 = 10, 8 - 1 - 1 = 6 and, up to the top row, 15
    // - 1 = 14. The result is 6, and only the cell of column 4 touches, so (4, 7) leads the list.
    const PathCase cases[] = {
        {"right under a block: touching cells first, in list order",
         {{3, 5}, {4, 5}},
         {{2, 4}, {3, 4}, {4, 4}, {5, 4}},
         0,
         {{3, 4}, {4, 4}, {2, 4}, {5, 4}}},
        {"a cell of the figure above counts as free",
         {{3, 5}},
         {{2, 3}, {3, 3}, {4, 3}, {3, 4}},
         0,
         {{3, 4}, {2, 3}, {3, 3}, {4, 3}}},
        {"a horizontal line under empty columns reaches the top row",
         {},
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}},
         14,
         {{2, 15}, {3, 15}, {4, 15}, {5, 15}}},
        {"a vertical line ends with its top cell in the top row",
         {},
         {{3, 1}, {3, 2}, {3, 3}, {3, 4}},
         11,
         {{3, 15}, {3, 12}, {3, 13}, {3, 14}}},
        {"the same line drawn downward",
         {},
         {{3, 4}, {3, 3}, {3, 2}, {3, 1}},
         11,
         {{3, 15}, {3, 14}, {3, 13}, {3, 12}}},
        {"columns ending at different heights stop at the lowest block",
         {{2, 10}, {3, 12}, {4, 8}, {4, 9}},
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}},
         6,
         {{4, 7}, {2, 7}, {3, 7}, {5, 7}}},
        {"two cells meeting blocks at the same offset",
         {{2, 9}, {5, 9}, {3, 14}},
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}},
         7,
         {{2, 8}, {5, 8}, {3, 8}, {4, 8}}},
        {"the foot of an L meets a block",
         {{1, 9}, {0, 15}},
         {{0, 1}, {0, 2}, {0, 3}, {1, 1}},
         7,
         {{1, 8}, {0, 8}, {0, 9}, {0, 10}}},
        {"a block and the top row at the same offset",
         {{1, 14}},
         {{0, 2}, {0, 3}, {0, 4}, {1, 2}},
         11,
         {{0, 15}, {1, 13}, {0, 13}, {0, 14}}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetBoard(RowsWith(c.board));
        std::vector<Int2>* collisions = nullptr;
        EXPECT_EQ(game.grid().SimulateFigurePathUpwards(c.figure, collisions), c.steps);
        // Stops here if the pointer was not set, since the next line dereferences it.
        ASSERT_EQ(collisions, &game.grid().CollisionPoints()) << "the shared list";
        EXPECT_EQ(*collisions, c.collisions);
        EXPECT_EQ(game.CubeCount(), int(c.board.size())) << "the search changes no cell";
    }
}

// -1 means that there is no shot at all, unlike 0, which is a valid shot that stays in place.
TEST_F(UpwardPathTest, AFigureThatCannotMoveGetsMinusOne) {
    game.SetBoard(RowsWith({{4, 3}}));
    std::vector<Int2>* collisions = nullptr;
    // Fill the shared list first: each search starts from an empty one.
    game.grid().SimulateFigurePathUpwards({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, collisions);
    // The check for an empty list below proves something only if this search left cells in it.
    ASSERT_FALSE(collisions->empty());
    EXPECT_EQ(game.grid().SimulateFigurePathUpwards({}, collisions), -1);
    EXPECT_TRUE(collisions->empty());
    EXPECT_EQ(game.grid().SimulateFigurePathUpwards({{4, 2}, {4, 3}}, collisions), -1)
        << "drawn over a block";
}

TEST_F(UpwardPathTest, TheFlightRegistersTheCubesAtOnceAndFollowsTheAscentCurve) {
    game.SetBoard(RowsWith({}));
    const std::vector<Int2> points = {{2, 1}, {3, 1}, {4, 1}, {3, 2}};
    // Passed straight to the flight, not searched for: on this empty board the figure could rise
    // 13 rows. Five rows also keep the end cells clear of the drawn ones, so every drawn cell must
    // be free afterwards.
    const int steps = 5;
    std::vector<ObjectHandle> cubes;
    for (Int2 p : points)
        cubes.push_back(game.gm().SpawnTemporaryBlock(p, game.drawing().CubeDrawingMaterial));
    const GameConfiguration& config = game.config();
    // Frames this long end the flight after a frame well short of the curve's end.
    const float dt = config.AscentDuration / 2.5f;
    ASSERT_GT(config.AscentDuration, 2 * dt);
    ASSERT_LT(config.AscentDuration, 3 * dt);

    const float start = float(game.engine().Time().GameTime);
    // No frame is stepped before the checks below, so the registration has to happen inside this
    // call.
    Task flight = Awaited(game.grid().MovePlayerFigure(points, steps, cubes));
    // The board is final before anything moves.
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(game.gm().GridObjects(points[i].x, points[i].y + steps), cubes[i]);
        EXPECT_FALSE(game.gm().GridObjects.IsOccupied(points[i]));
        EXPECT_EQ(cubes[i]->GetTransform().Position(), CellPosition(points[i]))
            << "curve value 0 at time 0";
    }
    EXPECT_EQ(game.CubeCount(), 4);

    float lastA = 0;
    for (int frame = 1; frame <= 2; ++frame) {
        game.Step(dt);
        ASSERT_FALSE(flight.IsCompleted());
        // Taken from the engine's clock, so the curve is evaluated at the time the game itself
        // reached.
        const float elapsed = float(game.engine().Time().GameTime) - start;
        lastA = Clamp01(config.AscentOffsetCurve.Evaluate(elapsed / config.AscentDuration));
        for (size_t i = 0; i < points.size(); ++i) {
            // The offset is measured from the drawn cell: with a curve value of 0.5, a cube from
            // row 1 would be at 1 + 5 * 0.5 = 3.5.
            const Vec3 expected = CellPosition(points[i]) + Vec3(0, float(steps) * lastA, 0);
            const Vec3 actual = cubes[i]->GetTransform().Position();
            EXPECT_NEAR(actual.x, expected.x, 1e-5f);
            EXPECT_NEAR(actual.y, expected.y, 1e-4f) << "frame " << frame << " cube " << i;
            EXPECT_EQ(actual.z, -0.5f);
        }
    }
    // At 0.99 a cube is still 0.05 of a row short, far more than the tolerance of 1e-4, so a jump
    // to the end cell would show.
    ASSERT_LT(lastA, 0.99f) << "the last frame must stop short of the end for this test";
    game.Step(dt);
    EXPECT_TRUE(flight.IsCompleted()) << "the first frame past the duration ends the flight";
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(cubes[i]->GetTransform().Position().y,
                    float(points[i].y) + float(steps) * lastA, 1e-4f)
            << "no final placement";
    // One more frame shows that nothing places the cubes after the flight has completed either.
    game.Step(dt);
    EXPECT_NEAR(cubes[0]->GetTransform().Position().y, 1.0f + float(steps) * lastA, 1e-4f);
}

TEST_F(UpwardPathTest, AShotOfZeroRowsRegistersTheCubesWhereTheyWereDrawn) {
    game.SetBoard(RowsWith({{2, 5}, {3, 5}}));
    const std::vector<Int2> points = {{2, 4}, {3, 4}, {2, 3}, {3, 3}};
    std::vector<Int2>* collisions = nullptr;
    const int steps = game.grid().SimulateFigurePathUpwards(points, collisions);
    ASSERT_EQ(steps, 0);
    std::vector<ObjectHandle> cubes;
    for (Int2 p : points)
        cubes.push_back(game.gm().SpawnTemporaryBlock(p, game.drawing().CubeDrawingMaterial));
    Task flight = Awaited(game.grid().MovePlayerFigure(points, steps, cubes));
    // The cell each cube leaves is also the one it enters, so freeing the drawn cells must not
    // remove the new entries.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(game.gm().GridObjects[points[i]], cubes[i]);
    game.Wait(game.config().AscentDuration + 0.05f);
    EXPECT_TRUE(flight.IsCompleted());
    // Zero rows times any curve value is no offset, so the positions can be compared exactly.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(cubes[i]->GetTransform().Position(), CellPosition(points[i]));
}

}  // namespace
}  // namespace upshot::test
