// The drawing input: which cells a finger adds, cancellation, the fade of an unfinished drawing,
// the hand-off of a finished one, the column highlight and the tutorial's allowed cells.

#include <gtest/gtest.h>

#include "effects/CubeController.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

std::vector<std::string> EmptyRows() {
    return std::vector<std::string>(16, "........");
}

/// A board with cubes at the given cells (x, y), y counted from the bottom.

class DrawingControllerTest : public ::testing::Test {
protected:
    explicit DrawingControllerTest(GameOptions options = {}) : game(std::move(options)) {
        EXPECT_TRUE(game.Settle());
        game.SetBoard(EmptyRows());
    }

    /// Presses over the first cell and moves over the others, without releasing.
    void Trace(const std::vector<Int2>& cells) {
        game.Press(cells.at(0));
        for (size_t i = 1; i < cells.size(); ++i) game.Move(cells[i]);
    }

    SpriteRenderer& highlight() { return *game.gm().TargetColumnsSpriteRenderer; }

    GameFixture game;
};

struct TraceCase {
    const char* name;
    std::vector<Int2> board;  ///< cubes standing on the board
    std::vector<Int2> trace;
    std::vector<Int2> accepted;
};

// The shipped scene: an 8-wide board, drawing area rows 0 to 4, row 0 cancels. A trace moves
// the pointer in a straight line from cell to cell, so the cells between two of its cells are
// crossed too, as a finger would cross them.
TEST_F(DrawingControllerTest, OnlyConnectedFreeCellsOfTheDrawingAreaAreAdded) {
    const TraceCase cases[] = {
        {"an L branching from an earlier cell",
         {},
         {{0, 1}, {0, 2}, {0, 3}, {0, 2}, {0, 1}, {1, 1}},
         {{0, 1}, {0, 2}, {0, 3}, {1, 1}}},
        {"a cell two columns away, reached over the drawing area",
         {},
         {{2, 4}, {2, 5}, {4, 5}, {4, 4}, {3, 4}},
         {{2, 4}, {3, 4}}},
        {"a diagonal neighbour past two taken cells", {{3, 2}, {2, 3}}, {{2, 2}, {3, 3}}, {{2, 2}}},
        {"a fifth cell",
         {},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"a repeated cell", {}, {{1, 1}, {2, 1}, {1, 1}, {1, 2}}, {{1, 1}, {2, 1}, {1, 2}}},
        {"a cell above the drawing area", {}, {{2, 4}, {2, 5}, {2, 6}, {3, 4}}, {{2, 4}, {3, 4}}},
        {"a cell beside the board", {}, {{0, 2}, {-1, 2}, {0, 3}}, {{0, 2}, {0, 3}}},
        {"the right edge", {}, {{7, 2}, {8, 2}, {7, 3}}, {{7, 2}, {7, 3}}},
        {"a cell holding a cube", {{3, 2}}, {{2, 2}, {3, 2}, {2, 3}}, {{2, 2}, {2, 3}}},
        {"a press above the area draws once the finger comes down",
         {},
         {{5, 6}, {5, 4}, {5, 3}},
         {{5, 4}, {5, 3}}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetBoard(RowsWith(c.board));
        Trace(c.trace);
        EXPECT_TRUE(game.drawing().IsDrawing()) << "nothing here cancels";
        EXPECT_EQ(game.drawing().DrawnPoints(), c.accepted);
        const auto& cubes = game.drawing().SpawnedCubes();
        ASSERT_EQ(cubes.size(), c.accepted.size());
        for (size_t i = 0; i < cubes.size(); ++i) {
            ASSERT_TRUE(cubes[i].IsAlive());
            EXPECT_EQ(cubes[i]->GetTransform().Position(), CellPosition(c.accepted[i]));
            EXPECT_EQ(cubes[i]->GetComponent<CubeController>()->Material(),
                      game.drawing().CubeDrawingMaterial);
        }
        EXPECT_EQ(game.CubeCount(), int(c.board.size())) << "temporary cubes stay out of the grid";
        game.Move({0, 0});
        game.Release();
        EXPECT_EQ(game.gm().RunningTurns(), 0);
        EXPECT_TRUE(game.Settle());
    }
}

TEST_F(DrawingControllerTest, APressAddsItsCellInTheSameFrame) {
    game.Press({2, 2});
    EXPECT_TRUE(game.drawing().IsDrawing());
    EXPECT_EQ(game.drawing().DrawnPoints(), (std::vector<Int2>{{2, 2}}));
    EXPECT_EQ(game.drawing().SpawnedCubes().size(), 1u);
}

TEST_F(DrawingControllerTest, PressAndReleaseWithoutDrawingSpawnsNothing) {
    // Every cube is made under the instances container.
    const Transform& instances = game.gm().InstancesContainer->GetTransform();
    const size_t cubes = instances.ChildCount();
    game.Press({3, 10});
    EXPECT_TRUE(game.drawing().IsDrawing());
    game.Release();
    EXPECT_FALSE(game.drawing().IsDrawing());
    EXPECT_EQ(instances.ChildCount(), cubes);
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
    EXPECT_EQ(game.gm().RunningTurns(), 0);
}

/// The cubes of an unfinished drawing shrink over CubeDespawnDuration, then go away.
void ExpectFadedOut(GameFixture& game, const std::vector<ObjectHandle>& cubes) {
    const float duration = game.config().CubeDespawnDuration;
    ASSERT_GT(duration, 2.0f / 60.0f);
    for (const ObjectHandle& cube : cubes) {
        ASSERT_TRUE(cube.IsAlive());
        EXPECT_TRUE(cube->ActiveSelf()) << "the fade has just begun";
    }
    game.Wait(duration - 1.5f / 60.0f);
    for (const ObjectHandle& cube : cubes) {
        ASSERT_TRUE(cube.IsAlive()) << "still fading";
        EXPECT_TRUE(cube->ActiveSelf());
        EXPECT_LT(cube->GetTransform().LocalScale().x, 1.0f);
    }
    game.Steps(3);
    for (const ObjectHandle& cube : cubes)
        EXPECT_FALSE(cube.IsAlive()) << "deactivated and destroyed";
}

TEST_F(DrawingControllerTest, MovingIntoTheCancellationRowEndsTheDrawingAtOnce) {
    int drawn = 0;
    game.gm().DrawnFigureEvent.Add(this, 0, [&] { ++drawn; });
    Trace({{1, 1}, {1, 2}, {2, 2}, {3, 2}});
    ASSERT_EQ(game.drawing().DrawnPoints().size(), 4u);
    EXPECT_TRUE(highlight().GetGameObject().ActiveSelf());
    const std::vector<ObjectHandle> cubes = game.drawing().SpawnedCubes();

    game.Move({3, 0});
    EXPECT_FALSE(game.drawing().IsDrawing()) << "four cells drawn, still cancelled";
    EXPECT_TRUE(game.drawing().DrawnPoints().empty());
    EXPECT_TRUE(game.drawing().SpawnedCubes().empty());
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
    EXPECT_EQ(game.gm().RunningTurns(), 0);

    // The finger is still down: nothing more is drawn, and lifting it starts no turn.
    game.Move({3, 1});
    EXPECT_TRUE(game.drawing().DrawnPoints().empty());
    ExpectFadedOut(game, cubes);
    game.Release();
    EXPECT_EQ(game.gm().RunningTurns(), 0);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(game.CubeCount(), 0);
}

TEST_F(DrawingControllerTest, ReleasingThreeCellsFadesThemAndStartsNoTurn) {
    int drawn = 0;
    game.gm().DrawnFigureEvent.Add(this, 0, [&] { ++drawn; });
    Trace({{4, 1}, {4, 2}, {4, 3}});
    const std::vector<ObjectHandle> cubes = game.drawing().SpawnedCubes();
    game.Release();
    EXPECT_EQ(game.gm().RunningTurns(), 0);
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
    ExpectFadedOut(game, cubes);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(game.CubeCount(), 0);
}

TEST_F(DrawingControllerTest, FourCellsAreHandedOverInDrawingOrderThenTheEventIsRaisedOnce) {
    // The L of the shipped figures, drawn foot last; on an empty board it flies 12 rows up.
    const std::vector<Int2> cells = {{0, 1}, {0, 2}, {0, 3}, {1, 1}};
    const int steps = 12;
    Trace({{0, 1}, {0, 2}, {0, 3}, {0, 2}, {0, 1}, {1, 1}});
    const std::vector<ObjectHandle> cubes = game.drawing().SpawnedCubes();
    ASSERT_EQ(cubes.size(), 4u);

    int raised = 0;
    game.gm().DrawnFigureEvent.Add(this, 0, [&] {
        ++raised;
        // The turn has already begun: drawing is off and the cubes are in the grid at their end
        // cells, each cube with its own cell.
        EXPECT_EQ(game.gm().RunningTurns(), 1);
        EXPECT_FALSE(game.drawing().CanDraw);
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(game.gm().GridObjects(cells[i].x, cells[i].y + steps), cubes[i])
                << "cell " << i;
        // The path's collision cells keep the drawing order: the top cell, then the others.
        const std::vector<Int2> collisions = {{0, 15}, {0, 13}, {0, 14}, {1, 13}};
        EXPECT_EQ(game.grid().CollisionPoints(), collisions);
    });
    game.Release();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(game.drawing().IsDrawing());
    EXPECT_TRUE(game.drawing().DrawnPoints().empty());
    EXPECT_TRUE(game.drawing().SpawnedCubes().empty());
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
    EXPECT_TRUE(game.Settle());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
}

struct SwitchOffCase {
    std::vector<Int2> cells;
    bool turn;
};

TEST_F(DrawingControllerTest, SwitchingDrawingOffEndsADrawingAsIfReleased) {
    const SwitchOffCase cases[] = {{{{2, 1}, {3, 1}}, false},
                                   {{{2, 1}, {3, 1}, {4, 1}, {5, 1}}, true}};
    for (const SwitchOffCase& c : cases) {
        SCOPED_TRACE(c.cells.size());
        game.SetBoard(EmptyRows());
        int raised = 0;
        game.gm().DrawnFigureEvent.Add(this, 0, [&] { ++raised; });
        Trace(c.cells);
        const std::vector<ObjectHandle> cubes = game.drawing().SpawnedCubes();
        game.drawing().CanDraw = false;
        game.Step();
        EXPECT_FALSE(game.drawing().IsDrawing());
        EXPECT_TRUE(game.drawing().DrawnPoints().empty());
        EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
        EXPECT_EQ(raised, c.turn ? 1 : 0);
        EXPECT_EQ(game.gm().RunningTurns(), c.turn ? 1 : 0);
        if (c.turn) {
            EXPECT_TRUE(game.Settle()) << "the turn switches drawing back on";
        } else {
            ExpectFadedOut(game, cubes);
            game.drawing().CanDraw = true;
        }
        // The finger is still down: switched back on, the controller draws nothing until a new
        // press.
        game.Move({6, 2});
        EXPECT_FALSE(game.drawing().IsDrawing());
        EXPECT_TRUE(game.drawing().DrawnPoints().empty());
        game.Release();
        game.gm().DrawnFigureEvent.Remove(this, 0);
    }
}

TEST_F(DrawingControllerTest, TheHighlightSpansTheCoveredColumns) {
    const Vec3 start = highlight().GetTransform().LocalPosition();
    const Vec3 startScale = highlight().GetTransform().LocalScale();
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
    game.Press({2, 2});
    EXPECT_TRUE(highlight().GetGameObject().ActiveSelf());
    EXPECT_EQ(highlight().GetTransform().LocalPosition(), Vec3(2.0f, start.y, 0.0f));
    EXPECT_EQ(highlight().GetTransform().LocalScale(), Vec3(startScale.x, 0.5f, 1.0f));
    game.Move({3, 2});
    game.Move({3, 3});
    EXPECT_EQ(highlight().GetTransform().LocalPosition(), Vec3(2.5f, start.y, 0.0f));
    EXPECT_EQ(highlight().GetTransform().LocalScale(), Vec3(startScale.x, 1.0f, 1.0f));
    game.Move({4, 3});
    EXPECT_EQ(highlight().GetTransform().LocalPosition(), Vec3(3.0f, start.y, 0.0f));
    EXPECT_EQ(highlight().GetTransform().LocalScale(), Vec3(startScale.x, 1.5f, 1.0f));
    game.Move({5, 3});  // a fifth cell is refused and leaves the highlight as it was
    EXPECT_EQ(highlight().GetTransform().LocalPosition(), Vec3(3.0f, start.y, 0.0f));
    game.Move({4, 0});
    EXPECT_FALSE(highlight().GetGameObject().ActiveSelf());
}

class TutorialDrawingTest : public DrawingControllerTest {
protected:
    TutorialDrawingTest() : DrawingControllerTest(Options()) {}
    static GameOptions Options() {
        GameOptions options;
        options.settings = {{"TutorialMode", "Always"}};
        return options;
    }
};

TEST_F(TutorialDrawingTest, OnlyTheAllowedCellsCanBeDrawn) {
    ASSERT_TRUE(game.gm().IsTutorial());
    // Allowed: column 3, rows 1 to 4.
    Trace({{2, 2}, {3, 2}, {4, 2}, {3, 3}, {2, 3}, {3, 1}, {3, 4}});
    const std::vector<Int2> expected = {{3, 2}, {3, 3}, {3, 1}, {3, 4}};
    EXPECT_EQ(game.drawing().DrawnPoints(), expected);
}

/// The screen point of a point of the drawing plane (world x, y).
Vec2 PlaneToScreen(GameFixture& game, Vec2 point) {
    return Camera::Main()->WorldToScreenPoint(Vec3(point.x, point.y, 0),
                                              game.engine().Input().ScreenSize);
}

TEST_F(DrawingControllerTest, AStrokeAtAnySpeedKeepsEveryCellItCrossed) {
    // A finger moving at a steady speed from the centre of the first cell to that of the last,
    // reported every `sampleMs` by the window (several samples a frame, or fewer than one),
    // pressed and released where it starts and ends, in frames of 1/60 s.
    struct Case {
        const char* name;
        Vec2 from, to;  ///< cells, as points of the plane
        float msPerCell;
        float sampleMs;
        std::vector<Int2> cells;  ///< handed to the turn
    };
    const std::vector<Int2> column = {{3, 4}, {3, 3}, {3, 2}, {3, 1}};
    const Case cases[] = {
        {"down a column, 10 ms a cell, a sample a frame", {3, 4}, {3, 1}, 10, 1000.0f / 60, column},
        {"down a column, 5 ms a cell, a sample a frame", {3, 4}, {3, 1}, 5, 1000.0f / 60, column},
        {"down a column, 5 ms a cell, a sample each 4 ms", {3, 4}, {3, 1}, 5, 4, column},
        {"along a row, 2 ms a cell: all within one frame",
         {1, 2},
         {4, 2},
         2,
         1,
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"a slanted swipe, 8 ms a cell",
         {1, 1},
         {3, 2},
         8,
         1000.0f / 60,
         {{1, 1}, {2, 1}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetBoard(EmptyRows());
        int drawn = 0;
        std::vector<Int2> handed;
        game.gm().DrawnFigureEvent.Add(this, 7, [&] {
            ++drawn;
            handed = game.drawing().DrawnPoints();
        });
        const float length = glm::length(c.to - c.from);
        const float duration = length * c.msPerCell;  // ms
        InputQueue& events = game.engine().InputEvents();
        events.PointerDown(PlaneToScreen(game, c.from));
        float next = c.sampleMs, frameEnd = 1000.0f / 60;
        while (next < duration) {
            while (next < duration && next <= frameEnd) {
                events.PointerMove(
                    PlaneToScreen(game, c.from + (c.to - c.from) * (next / duration)));
                next += c.sampleMs;
            }
            if (next < duration) {
                game.Step();
                frameEnd += 1000.0f / 60;
            }
        }
        events.PointerUp(PlaneToScreen(game, c.to));
        game.Steps(2);
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(handed, c.cells);
        EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
        game.gm().DrawnFigureEvent.Remove(this, 7);
        ASSERT_TRUE(game.Settle());
    }
}

TEST_F(DrawingControllerTest, APressAndAMoveInOneFrameKeepThePressedCellFirst) {
    InputQueue& events = game.engine().InputEvents();
    events.PointerDown(game.CellToScreen({2, 1}));
    events.PointerMove(game.CellToScreen({2, 2}));
    events.PointerMove(game.CellToScreen({2, 3}));
    game.Step();
    EXPECT_EQ(game.drawing().DrawnPoints(), (std::vector<Int2>{{2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(DrawingControllerTest, TheCellsBetweenTwoSamplesAreFilledInEdgeToEdge) {
    struct Case {
        Vec2 from, to;
        std::vector<Int2> cells;
    };
    const Case cases[] = {
        {{3, 1}, {3, 1.2f}, {{3, 1}}},
        {{3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}, {3, 1}}},
        {{0, 1}, {3, 2}, {{0, 1}, {1, 1}, {2, 1}, {2, 2}, {3, 2}}},
        {{2, 2}, {3, 3}, {{2, 2}, {3, 2}, {3, 3}}},  // an exact corner: the column first
        {{4, 1}, {2, 1.4f}, {{4, 1}, {3, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawingController::CellsAlong(c.from, c.to), c.cells)
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

TEST(DrawingDriftTest, ALittleDriftIntoTheStripAndBackKeepsTheDrawing) {
    // Row 0 is the strip (its upper edge at y = 0.5); the shipped scene lets a finger drift
    // 0.35 of a row into it.
    struct Case {
        const char* name;
        float tolerance;
        float driftY;    ///< where the finger goes after three cells of row 1
        bool comesBack;  ///< then on to the fourth cell, else released there
        bool turnStarts;
    };
    const Case cases[] = {
        {"a drift of a fifth of a row and back", 0.35f, 0.3f, true, true},
        {"released inside the drift", 0.35f, 0.3f, false, false},
        {"deep into the strip", 0.35f, 0.1f, true, false},
        {"no tolerance: the strip cancels at once", 0.0f, 0.45f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture game(GameOptions().Edit(
            [&](SceneData& d) { d.DrawingCancellationTolerance = c.tolerance; }));
        ASSERT_TRUE(game.Settle());
        game.SetBoard(EmptyRows());
        int drawn = 0, cancelled = 0;
        game.gm().DrawnFigureEvent.Add(&drawn, 1, [&] { ++drawn; });
        game.drawing().InputRefused.Add(&drawn, 2, [&](RefusedInput why, const std::vector<Int2>&) {
            cancelled += why == RefusedInput::Cancelled;
        });
        game.Press({1, 1});
        game.Move({2, 1});
        game.Move({3, 1});
        game.engine().InputEvents().PointerMove(PlaneToScreen(game, {3, c.driftY}));
        game.Step();
        if (c.comesBack) game.Move({4, 1});
        game.Release();
        EXPECT_EQ(drawn, c.turnStarts ? 1 : 0);
        EXPECT_EQ(cancelled, c.turnStarts ? 0 : 1);
        ASSERT_TRUE(game.Settle());
    }
}

}  // namespace
}  // namespace upshot::test
