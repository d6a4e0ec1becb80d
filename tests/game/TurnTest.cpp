// The turn of a finished drawing: recognition, flight, clears with their events, descent and
// refill, the warning, the loss and the refill of an empty board.

#include <gtest/gtest.h>

#include <algorithm>

#include "effects/CubeController.h"
#include "effects/ScaleAnimator.h"
#include "missions/MissionController.h"
#include "support/GameFixture.h"
#include "support/ScriptedRandom.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

/// Records the game's events in order as "name(arg)".
class EventRecorder {
public:
    explicit EventRecorder(GameManager& gm) : _gm(gm) {
        gm.OnClearedLineEvent.Add(
            this, 1, [this](int y) { events.push_back("line(" + std::to_string(y) + ")"); });
        gm.OnComboEvent.Add(
            this, 2, [this](int n) { events.push_back("combo(" + std::to_string(n) + ")"); });
        gm.OnClearedAllCubesEvent.Add(this, 3, [this] { events.push_back("allCleared"); });
        gm.DrawnFigureEvent.Add(this, 4, [this] { events.push_back("drawn"); });
    }
    ~EventRecorder() {
        _gm.OnClearedLineEvent.Remove(this, 1);
        _gm.OnComboEvent.Remove(this, 2);
        _gm.OnClearedAllCubesEvent.Remove(this, 3);
        _gm.DrawnFigureEvent.Remove(this, 4);
    }
    std::vector<std::string> events;

private:
    GameManager& _gm;
};

using Rows = std::vector<std::string>;
const std::vector<Int2> kVerticalLineAt3 = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};

class TurnTest : public ::testing::Test {
protected:
    TurnTest() { EXPECT_TRUE(game.Settle()); }
    /// Plays one drawing and waits until the turn (and what it started) has finished.
    void Play(const std::vector<Int2>& cells) {
        game.Draw(cells);
        ASSERT_TRUE(game.Settle());
    }
    GameFixture game;
};

TEST_F(TurnTest, ATurnWithoutAClearDescendsAndRefillsWithoutEvents) {
    Rows rows(16, "........");
    rows[0] = "11......";  // row 15
    game.SetBoard(rows);
    EventRecorder rec(game.gm());
    Play(kVerticalLineAt3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"drawn"}));
    auto board = game.Board();
    // The enemy pair descended to row 14, the line stands in rows 11..14 of column 3, and new
    // figures hang from the top.
    EXPECT_EQ(board[1].substr(0, 2), "11");
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(board[size_t(r)][3], '0') << r;
    EXPECT_NE(board[0], "........");
    EXPECT_TRUE(game.drawing().CanDraw);
}

TEST_F(TurnTest, OneFilledRowRaisesOneLineEventAndNoDescent) {
    Rows rows(16, "........");
    rows[0] = "111.1111";  // row 15, one gap at column 3
    rows[1] = "1.......";  // row 14
    game.SetBoard(rows);
    EventRecorder rec(game.gm());
    Play(kVerticalLineAt3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"drawn", "line(15)"}));
    auto board = game.Board();
    // Row 15 is cleared; the blocks below moved up one row to close the gap.
    EXPECT_EQ(board[0], "1..0....");
    EXPECT_EQ(board[1], "...0....");
    EXPECT_EQ(game.CubeCount(), 4) << "no new figures after a clear";
}

TEST_F(TurnTest, ThreeFilledRowsRaiseTheirEventsLowestFirstThenTheCombo) {
    Rows rows(16, "........");
    rows[0] = rows[1] = rows[2] = "222.2222";  // rows 15, 14, 13
    rows[3] = "2.......";                      // row 12 keeps a block
    game.SetBoard(rows);
    EventRecorder rec(game.gm());
    Play(kVerticalLineAt3);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"drawn", "line(13)", "line(14)", "line(15)", "combo(3)"}));
    EXPECT_EQ(game.CubeCount(), 2);
}

TEST_F(TurnTest, TheWarningShowsWhileTheLowestBlockIsInTheDangerZone) {
    const int dah = game.config().DrawingAreaHeight, zone = game.config().DangerZoneHeight;
    struct Case {
        int lowestRow;
        bool warning;
    };
    // After the turn the blocks descend one row (nothing is cleared).
    for (Case c : {Case{dah + zone, true}, Case{dah + zone + 1, false}}) {
        Rows rows(16, "........");
        rows[size_t(15 - c.lowestRow)] = ".......1";
        rows[0] = ".......1";
        game.SetBoard(rows);
        Play({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
        EXPECT_EQ(game.gm().WarningActive(), c.warning)
            << "lowest block before the turn in row " << c.lowestRow;
    }
}

TEST_F(TurnTest, ALossWipesTheBoardShowsTheLosePopupAndRefills) {
    const int dah = game.config().DrawingAreaHeight;
    Rows rows(16, "........");
    rows[size_t(15 - (dah + 1))] = "1.......";  // descends into the lose row
    game.SetBoard(rows);
    EventRecorder rec(game.gm());
    game.Draw(kVerticalLineAt3);
    // Flight, bounce, descent and refill, then the loss.
    bool sawLose = false, canDrawDuringPopup = true;
    for (int i = 0; i < 600 && !sawLose; ++i) {
        game.Step();
        if (game.gm().UiController->PopupAnimation->CurrentState() == "FailPopup") {
            sawLose = true;
            canDrawDuringPopup = game.drawing().CanDraw;
        }
    }
    ASSERT_TRUE(sawLose);
    EXPECT_FALSE(canDrawDuringPopup);
    EXPECT_TRUE(game.log().Contains("end game, win: False"));
    EXPECT_EQ(game.gm().UiController->MissionText->Text, "try again");
    EXPECT_EQ(game.CubeCount(), 0) << "wiped";
    EXPECT_FALSE(game.gm().WarningActive());
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(rec.events.back(), "allCleared");
    EXPECT_GT(game.CubeCount(), 0) << "a fresh board";
    EXPECT_TRUE(game.drawing().CanDraw);
    // The lose popup showed the current mission again at its end.
    const Mission* m = game.gm().MissionController()->CurrentMission();
    ASSERT_NE(m, nullptr) << "a game without the tutorial has a mission from its start";
    EXPECT_EQ(game.gm().UiController->MissionText->Text, m->Text);
}

TEST_F(TurnTest, TheWipedCubesTakeTheDrawingMaterialAndShrinkAway) {
    const int dah = game.config().DrawingAreaHeight;
    Rows rows(16, "........");
    rows[size_t(15 - (dah + 1))] = "1.......";
    rows[0] = ".....22.";
    game.SetBoard(rows);
    std::vector<ObjectHandle> cubes;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y)
            if (game.gm().GridObjects(x, y)) cubes.push_back(game.gm().GridObjects(x, y));
    ASSERT_EQ(cubes.size(), 3u);
    game.Draw(kVerticalLineAt3);
    for (int i = 0; i < 600 && !game.log().Contains("end game, win: False"); ++i) game.Step();
    ASSERT_TRUE(game.log().Contains("end game, win: False"));
    // The block that lost is marked for a moment first.
    for (int i = 0; i < 600 && !game.gm().BoardWipedByLoss(); ++i) game.Step();
    for (auto& c : cubes) {
        ASSERT_TRUE(c) << "a wiped cube lives on while it shrinks";
        EXPECT_EQ(c->GetComponent<CubeController>()->Material(),
                  game.drawing().CubeDrawingMaterial);
    }
    game.Wait(0.5f);
    for (auto& c : cubes) EXPECT_FALSE(c && c->ActiveInHierarchy());
}

TEST_F(TurnTest, TheRecognisedFigurePulsesAtAThirdOfTheFadeInCurvesDepth) {
    game.SetBoard(Rows(16, "........"));
    game.Press(kVerticalLineAt3[0]);
    for (size_t i = 1; i < kVerticalLineAt3.size(); ++i) game.Move(kVerticalLineAt3[i]);
    const std::vector<ObjectHandle> cubes = game.drawing().SpawnedCubes();
    ASSERT_EQ(cubes.size(), 4u);

    // The depth the pulse reaches, from the cube's fade-in curve in the data: a third of the
    // way from full size towards each of the curve's values.
    const Curve& curve = game.data().Cube.FadeInCurve;
    float curveLow = curve.Evaluate(0), curveHigh = curve.Evaluate(0);
    for (int i = 0; i <= 10000; ++i) {
        curveLow = std::min(curveLow, curve.Evaluate(float(i) / 10000));
        curveHigh = std::max(curveHigh, curve.Evaluate(float(i) / 10000));
    }
    ASSERT_LT(curveLow, 1.0f);
    ASSERT_GT(curveHigh, 1.0f) << "the shipped curve overshoots";
    const float pulseLow = 1 + (curveLow - 1) * 0.33f, pulseHigh = 1 + (curveHigh - 1) * 0.33f;
    const float full = game.gm().CubePrefab->GetTransform().LocalScale().x;
    auto ratio = [&](const ObjectHandle& cube) {
        return cube->GetTransform().LocalScale().x / full;
    };

    game.Release();  // the turn starts: the cubes take the figure's colour and pulse at once
    for (const ObjectHandle& cube : cubes) {
        ASSERT_TRUE(cube);
        EXPECT_EQ(cube->GetComponent<CubeController>()->Material(),
                  game.config().Figures[0].Material);
        EXPECT_NEAR(ratio(cube), 1 + (curve.Evaluate(0) - 1) * 0.33f, 1e-4f);
    }
    // The pulse (at most Duration + RandomVariation) ends before the flight's impact.
    const float pulseEnd = game.data().Cube.Duration + game.data().Cube.RandomVariation;
    ASSERT_LT(pulseEnd + 0.02f, game.config().AscentDuration);
    std::vector<float> low(cubes.size(), 2.0f), high(cubes.size(), 0.0f);
    for (float t = 0; t < pulseEnd + 0.02f; t += 1.0f / 240) {
        game.Step(1.0f / 240);
        for (size_t i = 0; i < cubes.size(); ++i) {
            low[i] = std::min(low[i], ratio(cubes[i]));
            high[i] = std::max(high[i], ratio(cubes[i]));
        }
    }
    for (size_t i = 0; i < cubes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(low[i], pulseLow - 1e-4f);
        EXPECT_NEAR(high[i], pulseHigh, 2e-3f);
        EXPECT_EQ(ratio(cubes[i]), 1.0f) << "back at full size";
    }
}

TEST_F(TurnTest, ClearingTheLastBlockRaisesAllClearedAfterTheComboAndRefills) {
    Rows rows(16, "........");
    rows[0] = rows[1] = "111111..";  // rows 15 and 14
    game.SetBoard(rows);
    EventRecorder rec(game.gm());
    Play({{6, 1}, {7, 1}, {6, 2}, {7, 2}});  // a square that completes both rows exactly
    EXPECT_EQ(rec.events, (std::vector<std::string>{"drawn", "line(14)", "line(15)", "combo(2)",
                                                    "allCleared"}));
    EXPECT_GT(game.CubeCount(), 0) << "new figures after the board was emptied";
}

TEST_F(TurnTest, AnUnrecognisedDrawingLeavesTheGameReadyForTheNext) {
    GameFixture broken(GameOptions().Edit([](SceneData& d) {
        d.Configuration->Figures.erase(d.Configuration->Figures.begin() + 3);  // no S
    }));
    ASSERT_TRUE(broken.Settle());
    broken.SetBoard(Rows(16, "........"));
    const int before = broken.CubeCount();
    broken.Draw({{0, 1}, {1, 1}, {1, 2}, {2, 2}});  // an S
    EXPECT_TRUE(broken.drawing().CanDraw);
    EXPECT_EQ(broken.log().Texts(LogLevel::Error),
              std::vector<std::string>{"Figure not recognised"});
    broken.Wait(0.5f);
    EXPECT_EQ(broken.CubeCount(), before);
    EXPECT_EQ(broken.engine().FindObject("Cube"), nullptr) << "the drawing's cubes are gone";
    broken.Draw(kVerticalLineAt3);
    EXPECT_TRUE(broken.Settle());
    EXPECT_EQ(broken.log().Count(LogLevel::Error), 1);
}

/// Fails the first fracture's rotation draw (an integer in [0, 4)), as an error inside the row
/// clear, a routine the turn waits for, would.
class FailingFractureRandom final : public RandomSource {
public:
    int NextInt(int a, int b) override {
        if (a == 0 && b == 4 && !_failed) {
            _failed = true;
            throw std::runtime_error("fracture failed");
        }
        return a;
    }
    float NextFloat(float a, float) override { return a; }

private:
    bool _failed = false;
};

TEST_F(TurnTest, AnErrorInsideAWaitedRoutineLeavesTheGameReadyForTheNextDrawing) {
    Rows rows(16, "........");
    rows[0] = "111.1111";
    game.SetBoard(rows);
    EffectsRandom::SetSource(std::make_unique<FailingFractureRandom>());
    game.Draw(kVerticalLineAt3);
    ASSERT_TRUE(game.Settle());
    EffectsRandom::SetSource(nullptr);
    EXPECT_EQ(game.log().Texts(LogLevel::Error), std::vector<std::string>{"fracture failed"});
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_EQ(game.gm().RunningTurns(), 0);
    EXPECT_EQ(game.CheckBoardConsistency(), "");
    game.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    EXPECT_FALSE(game.drawing().CanDraw) << "the next turn runs";
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(game.log().Count(LogLevel::Error), 1);
}

TEST_F(TurnTest, NoDrawingIsTakenWhileATurnRunsTheRefillOfAnEmptiedBoardIncluded) {
    struct Case {
        const char* name;
        Rows top;  ///< rows 15 downward, over an empty board
        std::vector<Int2> drawing;
    };
    for (const Case& c : {Case{"the board emptied by a clear",
                               {"111111..", "111111.."},
                               {{6, 1}, {7, 1}, {6, 2}, {7, 2}}},
                          Case{"the board wiped by a loss",
                               {"1.......", "1.......", "1.......", "1.......", "1.......",
                                "1.......", "1.......", "1.......", "1.......", "1......."},
                               kVerticalLineAt3}}) {
        SCOPED_TRACE(c.name);
        Rows rows = c.top;
        rows.resize(16, "........");
        game.SetBoard(rows);
        EventRecorder rec(game.gm());
        game.Draw(c.drawing);
        ASSERT_EQ(game.gm().RunningTurns(), 1);
        int frames = 0, drawingOnDuringTurn = 0, pressesDuringTurn = 0;
        while (game.gm().RunningTurns() > 0 && frames < 1200) {
            if (game.drawing().CanDraw) ++drawingOnDuringTurn;
            if (GameMenuController* menus = game.session().Menus();
                menus && menus->OpenPanel() == PanelNameID::GameoverLose)
                menus->Continue();
            const bool refilling =
                std::find(rec.events.begin(), rec.events.end(), "allCleared") != rec.events.end() &&
                game.gm().AnyBlocksExist();
            if (refilling && pressesDuringTurn == 0) {
                // The refill has begun: a player draws at once.
                ++pressesDuringTurn;
                game.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
            } else {
                game.Step();
            }
            ++frames;
        }
        ASSERT_LT(frames, 1200);
        EXPECT_EQ(drawingOnDuringTurn, 0) << "frames with drawing on while the turn ran";
        EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "drawn"), 1)
            << "a drawing taken during the turn";
        ASSERT_TRUE(game.Settle());
        EXPECT_TRUE(game.drawing().CanDraw);
        EXPECT_EQ(game.CheckBoardConsistency(), "");
    }
}

TEST_F(TurnTest, TheShotBouncesItsOwnCellsWhenADropInEndsDuringItsFlight) {
    // A drop-in started just before the drawing ends while the figure flies, and refills the
    // grid controller's collision cells with its own.
    Rows rows(16, "........");
    // Column 3 is full from row 12 up, so the new figures keep out of it; the shot stops
    // under it in rows 8 to 11.
    for (size_t r = 0; r < 4; ++r) rows[r] = "...1....";
    game.SetBoard(rows);
    ASSERT_LT(game.config().SpawnDuration, 5.0f / 60 + game.config().AscentDuration - 1.0f / 60);
    Task dropIn = game.grid().SpawnRandomFigures(8);  // fewer fit: the drop-in plays
    bool impact = false;
    game.gm().FigureImpactEvent.Add(this, 1, [&] { impact = true; });
    game.Draw(kVerticalLineAt3);
    for (int i = 0; i < 120 && !impact; ++i) game.Step();
    game.gm().FigureImpactEvent.Remove(this, 1);
    ASSERT_TRUE(impact);
    // During the bounce only: the descent that follows moves the cells at once.
    float above = -1;
    for (float t = 0; t < game.config().CollisionDuration - 2.0f / 60; t += 1.0f / 60) {
        game.Step();
        for (int y = 8; y <= 11; ++y)
            if (GameObject* cube = game.gm().GridObjects.CubeAt(3, y))
                above = std::max(above, cube->GetTransform().Position().y - float(y));
    }
    EXPECT_GT(above, 0.1f) << "the shot's stack bounced up";
    ASSERT_TRUE(game.Settle());
    for (int y = 8; y <= 11; ++y) {
        GameObject* cube = game.gm().GridObjects.CubeAt(3, y);
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(cube->GetTransform().Position().y, float(y)) << "back on its cell";
    }
    EXPECT_EQ(game.CheckBoardConsistency(), "");
}

}  // namespace
}  // namespace upshot::test
