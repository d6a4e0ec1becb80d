// The impact bounce of the stacks through collision cells and the row-clear spring kick.

#include <gtest/gtest.h>

#include <climits>

#include "effects/CubeController.h"
#include "support/GameFixture.h"
#include "support/ScriptedRandom.h"

namespace upshot::test {
namespace {

/// Cells from (x, from) to (x, to), both included.
std::vector<Int2> Column(int x, int from, int to) {
    std::vector<Int2> cells;
    for (int y = from; y <= to; ++y) cells.emplace_back(x, y);
    return cells;
}

std::vector<Int2> Join(std::initializer_list<std::vector<Int2>> parts) {
    std::vector<Int2> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Puts the drawing area in rows 0 to 3, which is why a stack that crosses its border is expected
// to start at row 4. The fixture's constructor checks that the setting took effect, since the
// expected cells depend on it.
GameOptions DrawingAreaOfFour() {
    GameOptions options;
    options.settings = {{"TutorialMode", "Never"}, {"DrawingAreaHeight", "4"}};
    return options;
}

/// The rows a column's stack spans, bottom and top included.
struct Stack {
    int x, bottom, top;
};

// Computes the bounce from the configured curves and compares it with the cubes of a running game.
// The game settles first, so that no earlier movement is still under way when a test reads
// positions.
class CollisionAnimationTest : public ::testing::Test {
protected:
    CollisionAnimationTest() : game(DrawingAreaOfFour()) {
        EXPECT_TRUE(game.Settle());
        EXPECT_EQ(game.config().DrawingAreaHeight, 4);
    }

    /// Where the cube of cell (x, y) of `stack` stands at the curves' values a and b.
    static float BounceY(const Stack& stack, int y, float force, float factor, float a, float b) {
        // Rows of a gap inside the span count too: a stack from 5 to 10 has n = 6 even if rows 7
        // and 8 are empty.
        const int n = stack.top - stack.bottom + 1;
        const float s = force >= 0 ? 1.0f : -1.0f;
        // Longer stacks move less: force 5 on six rows gives 5/6, and force -4 on five rows with
        // factor 0.5 gives -0.4. The ratio is held between 0.25 and 1, so a force of 0 still moves
        // the stack, and -4 on three rows counts as 1 before sign and factor.
        const float amplitude = std::clamp(std::fabs(force) / float(n), 0.25f, 1.0f) * s * factor;
        const int k = y - stack.bottom;
        // Distance from the leading end, which is the top for an upward force and the bottom for a
        // downward one. The leading cube gets no compression offset: in rows 5 to 10 pushed up,
        // row 5 has d = 5 and row 10 has d = 0. The factor scales the amplitude but not this part.
        const int d = force >= 0 ? n - 1 - k : k;
        return float(y) + amplitude * a + b * s * float(d);
    }

    /// Runs the bounce to its end, checking every cube of the board in every frame: cubes of the
    /// stacks where BounceY puts them, all others on their cells. Returns the number of frames.
    int RunBounce(const std::vector<Int2>& collisions, float force, float factor,
                  const std::vector<Stack>& stacks, float dt = 1.0f / 60.0f) {
        const GameConfiguration& config = game.config();
        const Grid& grid = game.gm().GridObjects;
        const float start = float(game.engine().Time().GameTime);
        // By the time this returns the routine has made its first step: the ranges are set, and
        // frame 0 is checked before the engine is stepped.
        Task bounce = Awaited(game.grid().AnimateCollision(collisions, force, factor));
        // The ranges are taken at the first step and held while the bounce runs.
        const auto& range = game.grid().CollisionBlockRange();
        for (int x = 0; x < grid.Width(); ++x) {
            // A column without a stack keeps this empty range, its minimum above its maximum.
            Int2 expected(INT_MAX, INT_MIN);
            for (const Stack& s : stacks)
                if (s.x == x) expected = Int2(s.bottom, s.top);
            EXPECT_EQ(range[size_t(x)], expected) << "column " << x;
        }
        // Guards against flat curves, with which the comparisons would hold although nothing
        // moved.
        bool sawMovement = false;
        for (int frame = 0; frame < 1000; ++frame) {
            if (frame > 0) game.Step(dt);
            const float elapsed = float(game.engine().Time().GameTime) - start;
            // Strictly greater: a frame that lands exactly on the duration still shows the curves
            // at t = 1.
            if (elapsed > config.CollisionDuration) {
                EXPECT_TRUE(bounce.IsCompleted()) << "ends in the first frame past its duration";
                for (int x = 0; x < grid.Width(); ++x)
                    for (int y = 0; y < grid.Height(); ++y)
                        if (GameObject* cube = grid.CubeAt(x, y)) {
                            EXPECT_EQ(cube->GetTransform().Position(), CellPosition({x, y}))
                                << "back on its cell";
                        }
                // The reference leads to the grid's own list, so it sees the reset at the end. The
                // idle value is (0, 0), not the empty range of a column without a stack.
                for (Int2 r : range) EXPECT_EQ(r, Int2(0, 0));
                EXPECT_TRUE(sawMovement || stacks.empty());
                return frame;
            }
            EXPECT_FALSE(bounce.IsCompleted()) << "frame " << frame;
            const float t = elapsed / config.CollisionDuration;
            const float a = Clamp01(config.CollisionCurve.Evaluate(t));
            const float b = config.CompressionCurve.Evaluate(t);
            for (int x = 0; x < grid.Width(); ++x)
                for (int y = 0; y < grid.Height(); ++y) {
                    GameObject* cube = grid.CubeAt(x, y);
                    if (!cube) continue;
                    float expected = float(y);
                    for (const Stack& s : stacks)
                        if (s.x == x && y >= s.bottom && y <= s.top)
                            expected = BounceY(s, y, force, factor, a, b);
                    const Vec3 p = cube->GetTransform().Position();
                    EXPECT_NEAR(p.y, expected, 1e-4f)
                        << "cube " << ToString(Int2(x, y)) << " frame " << frame;
                    EXPECT_EQ(p.x, float(x));
                    EXPECT_EQ(p.z, -0.5f);
                    if (std::fabs(p.y - float(y)) > 0.01f) sawMovement = true;
                }
        }
        ADD_FAILURE() << "the bounce never ended";
        return 0;
    }

    GameFixture game;
};

TEST_F(CollisionAnimationTest, AShotUnderTwoBlocksBouncesOneStackOfSix) {
    // A vertical figure drawn in rows 0 to 3 of column 3 and shot up under blocks in rows 9 and
    // 10 (row 11 empty, another block above it).
    game.SetBoard(RowsWith({{3, 9}, {3, 10}, {3, 12}, {5, 9}}));
    std::vector<Int2>* collisions = nullptr;
    const std::vector<Int2> figure = {{3, 0}, {3, 1}, {3, 2}, {3, 3}};
    // The top cell can rise from row 3 to row 8, just below the block in row 9, which makes five
    // steps. The list then holds the four landed cells, the touching one first.
    const int steps = game.grid().SimulateFigurePathUpwards(figure, collisions);
    ASSERT_EQ(steps, 5);
    ASSERT_EQ(*collisions, (std::vector<Int2>{{3, 8}, {3, 5}, {3, 6}, {3, 7}}));
    // Puts the figure where it lands. Rows 5 to 8 join the blocks in 9 and 10 into one run of six,
    // while the empty row 11 keeps the block in row 12 out of it.
    game.SetBoard(RowsWith(Join({Column(3, 5, 10), {{3, 12}, {5, 9}}})));

    // Checked against the numbers themselves: amplitude 5/6, offsets 5b .. 0 from the bottom.
    const GameConfiguration& config = game.config();
    const Grid& grid = game.gm().GridObjects;
    const float start = float(game.engine().Time().GameTime);
    Task bounce = Awaited(game.grid().AnimateCollision(*collisions, float(steps), 1.0f));
    EXPECT_EQ(game.grid().CollisionBlockRange()[3], Int2(5, 10));
    float largestShift = 0;
    while (!bounce.IsCompleted()) {
        game.Step();
        const float elapsed = float(game.engine().Time().GameTime) - start;
        if (elapsed > config.CollisionDuration) break;
        const float t = elapsed / config.CollisionDuration;
        const float a = Clamp01(config.CollisionCurve.Evaluate(t));
        const float b = config.CompressionCurve.Evaluate(t);
        // Row 5 is expected at 5 + 5/6 a + 5 b and row 10 at 10 + 5/6 a. This does not go through
        // BounceY, so an error in that helper would not hide here.
        for (int k = 0; k < 6; ++k) {
            const float y = grid.CubeAt(3, 5 + k)->GetTransform().Position().y;
            EXPECT_NEAR(y, float(5 + k) + 5.0f / 6.0f * a + float(5 - k) * b, 1e-4f)
                << "row " << 5 + k;
            largestShift = std::max(largestShift, y - float(5 + k));
        }
        EXPECT_EQ(grid.CubeAt(3, 12)->GetTransform().Position(), CellPosition({3, 12}))
            << "above the gap";
        EXPECT_EQ(grid.CubeAt(5, 9)->GetTransform().Position(), CellPosition({5, 9}))
            << "another column";
    }
    EXPECT_GT(largestShift, 0.5f) << "the curves must show the bounce";
    EXPECT_TRUE(bounce.IsCompleted());
    for (int y = 5; y <= 10; ++y)
        EXPECT_EQ(grid.CubeAt(3, y)->GetTransform().Position(), CellPosition({3, y}));
}

struct BounceCase {
    const char* name;
    std::vector<Int2> board;
    std::vector<Int2> collisions;
    float force, factor;
    std::vector<Stack> stacks;
};

TEST_F(CollisionAnimationTest, StacksFollowTheCurvesAndEndOnTheirCells) {
    // Each collision cell adds the unbroken vertical run of cubes through it, cut off below row 4,
    // and the runs of one column merge into one span. Cells (6, 6) and (6, 10) give the runs 5 to
    // 6 and 9 to 10 and so the span 5 to 10, with amplitude 3/6. An empty cell, or a run wholly
    // inside the drawing area, contributes nothing.
    const BounceCase cases[] = {
        {"no collision cells", Join({Column(2, 6, 9), {{0, 0}}}), {}, 3, 1, {}},
        {"a single cube in the top row", {{2, 15}, {2, 13}}, {{2, 15}}, 3, 1, {{2, 15, 15}}},
        {"a shot of half a row", {{2, 15}}, {{2, 15}}, 0.5f, 1, {{2, 15, 15}}},
        {"a shot of no rows still bounces a quarter", {{2, 15}}, {{2, 15}}, 0, 1, {{2, 15, 15}}},
        {"the drawing area stays out of the stack", Column(1, 1, 7), {{1, 6}}, 2, 1, {{1, 4, 7}}},
        {"a collision cell inside the drawing area: its run above the area",
         Column(1, 1, 7),
         {{1, 2}, {1, 3}},
         0,
         1,
         {{1, 4, 7}}},
        {"a run that ends inside the drawing area adds nothing",
         Join({Column(1, 1, 2), Column(1, 5, 7)}),
         {{1, 1}, {1, 6}},
         2,
         1,
         {{1, 5, 7}}},
        {"a drop-in of five", Column(5, 11, 15), {{5, 11}}, -4, 0.5f, {{5, 11, 15}}},
        {"a drop-in of three",
         Join({Column(5, 13, 15), Column(5, 8, 11)}),
         {{5, 13}},
         -4,
         0.5f,
         {{5, 13, 15}}},
        {"two cells of one column span the gap between their stacks",
         Join({Column(6, 5, 6), Column(6, 9, 10), {{6, 12}}}),
         {{6, 6}, {6, 10}},
         3,
         1,
         {{6, 5, 10}}},
        {"each column its own stack",
         Join({Column(2, 12, 15), Column(5, 14, 15), {{4, 10}}}),
         {{5, 14}, {2, 12}, {2, 13}},
         -4,
         0.5f,
         {{2, 12, 15}, {5, 14, 15}}},
        {"an empty collision cell adds nothing",
         Column(4, 8, 10),
         {{4, 12}, {4, 9}},
         2,
         1,
         {{4, 8, 10}}},
    };
    for (const BounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetBoard(RowsWith(c.board));
        const int frames = RunBounce(c.collisions, c.force, c.factor, c.stacks);
        // The result is the index of the first frame past the duration; one frame of slack covers
        // rounding in the accumulated time.
        EXPECT_GE(frames, int(game.config().CollisionDuration * 60) - 1)
            << "lasts CollisionDuration";
    }
}

TEST_F(CollisionAnimationTest, TheKickFallsOffWithDistanceFromTheClearedRow) {
    // Visiting order: rows bottom up, columns left to right within a row.
    const std::vector<Int2> cells = {{1, 0}, {0, 2}, {3, 5}, {7, 5}, {6, 8}, {4, 11}, {2, 15}};
    game.SetBoard(RowsWith(cells));
    game.Step();  // the springs' first evaluation; a kick before it would be lost
    const Grid& grid = game.gm().GridObjects;
    // A cube standing half a row above its cell: the kick uses its world height.
    grid.CubeAt(7, 5)->GetTransform().SetPosition(Vec3(7, 5.5f, -0.5f));
    // One value per cube in visiting order, all different, so that a draw given to the wrong cube
    // shows wherever the kick is not zero.
    const std::vector<float> draws = {0.1f, -0.1f, 0.05f, -0.05f, 0.025f, 0.07f, -0.03f};
    ScopedScriptedRandom random({}, {draws.begin(), draws.end()}, EffectsRandom::Stream());
    game.grid().AddSpringVelocity(5);
    ASSERT_EQ(random.log.floats.size(), cells.size()) << "one draw per cube";
    EXPECT_TRUE(random.log.ints.empty());

    const float strength = game.config().SpringStrength, distance = game.config().SpringDistance;
    // The shares below are worked out for a distance of 6, as 1 - |dy| / 6 and at least 0. The
    // cube in row 0 is 5 away and keeps 1/6, the raised cube at 5.5 keeps 11/12, and those in rows
    // 11 and 15 keep nothing.
    ASSERT_EQ(distance, 6.0f);
    // {height above the row, share of the kick left}
    const struct {
        float dy, keep;
    } expected[] = {{-5, 1 / 6.0f}, {-3, 0.5f}, {0, 1}, {0.5f, 11 / 12.0f},
                    {3, 0.5f},      {6, 0},     {10, 0}};
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(ToString(cells[i]));
        const SpringSimulator3D& spring =
            grid.CubeAt(cells[i].x, cells[i].y)->GetComponent<CubeController>()->SpringSimulator3D;
        // Cubes below the cleared row get the opposite sign; a cube exactly on it counts as above.
        const float s = expected[i].dy >= 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(spring.Velocity().x, expected[i].keep * draws[i], 1e-5f);
        EXPECT_NEAR(spring.Velocity().y, expected[i].keep * s * strength, 1e-4f);
        EXPECT_EQ(spring.Velocity().z, 0.0f);
        EXPECT_TRUE(spring.IsActive()) << "every visited spring wakes, even with no kick";
    }
}

TEST_F(CollisionAnimationTest, TheSidewaysKickStaysWithinATenth) {
    game.SetBoard(RowsWith(Column(3, 5, 9)));
    game.Step();
    game.grid().AddSpringVelocity(5);  // the seeded generator
    const Grid& grid = game.gm().GridObjects;
    // At least one draw has to differ from 0, otherwise the bound on the sideways speed would also
    // hold with no sideways kick at all.
    bool sideways = false;
    for (int y = 5; y <= 9; ++y) {
        const Vec3 v =
            grid.CubeAt(3, y)->GetComponent<CubeController>()->SpringSimulator3D.Velocity();
        EXPECT_LE(std::fabs(v.x), 0.1f);
        sideways = sideways || v.x != 0;
    }
    EXPECT_TRUE(sideways);
    // The cube in row 5 sits on the cleared row, so distance takes nothing off its vertical kick.
    EXPECT_NEAR(grid.CubeAt(3, 5)->GetComponent<CubeController>()->SpringSimulator3D.Velocity().y,
                game.config().SpringStrength, 1e-4f);
}

}  // namespace
}  // namespace upshot::test
