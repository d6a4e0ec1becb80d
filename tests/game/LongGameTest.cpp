// A long headless game with a simple scripted player, and restarts in the middle of everything.

#include <gtest/gtest.h>

#include <algorithm>

#include "missions/MissionController.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

/// Every straight line, square and L of the drawable rows that avoids occupied cells, in a fixed
/// order; the player picks one by a seeded index.
std::vector<std::vector<Int2>> LegalDrawings(GameFixture& game) {
    const GameConfiguration& c = game.config();
    const int low = int(game.data().DrawingCancellationZoneHeight), high = c.DrawingAreaHeight - 1;
    std::vector<std::vector<Int2>> shapes;
    for (int x = 0; x < c.GridSize.x; ++x)
        shapes.push_back({{x, low}, {x, low + 1}, {x, low + 2}, {x, low + 3}});
    for (int y = low; y <= high; ++y)
        for (int x = 0; x + 3 < c.GridSize.x; ++x)
            shapes.push_back({{x, y}, {x + 1, y}, {x + 2, y}, {x + 3, y}});
    for (int y = low; y < high; ++y)
        for (int x = 0; x + 1 < c.GridSize.x; ++x) {
            shapes.push_back({{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}});
            if (y + 2 <= high) shapes.push_back({{x, y}, {x, y + 1}, {x, y + 2}, {x + 1, y}});
        }
    std::vector<std::vector<Int2>> legal;
    for (auto& s : shapes) {
        bool ok = s.back().y <= high;
        for (Int2 p : s) ok = ok && !game.gm().GridObjects.IsOccupied(p);
        if (ok) legal.push_back(s);
    }
    return legal;
}

int LossLines(GameFixture& game) {
    const auto texts = game.log().Texts(LogLevel::Info);
    return int(std::count(texts.begin(), texts.end(), "end game, win: False"));
}

TEST(LongGameTest, AThousandTurnsKeepTheBoardSoundAndTheGameResponsive) {
    // With this seed the first missions are ones a random player can complete ("clear the level"
    // needs a truly emptied board; a lost game's wipe does not count).
    GameFixture game(GameOptions().Seed(2029));
    ASSERT_TRUE(game.Settle());
    uint32_t pick = 7;
    int turns = 0, losses = 0;
    for (; turns < 1000; ++turns) {
        auto legal = LegalDrawings(game);
        ASSERT_FALSE(legal.empty()) << "turn " << turns;
        pick = pick * 1103515245u + 12345u;
        const auto& drawing = legal[(pick >> 8) % legal.size()];
        const int lossesBefore = LossLines(game);
        game.Draw(drawing);
        ASSERT_TRUE(game.Settle()) << "turn " << turns << " never settled";
        ASSERT_EQ(game.CheckBoardConsistency(), "") << "turn " << turns;
        ASSERT_TRUE(game.drawing().CanDraw) << "turn " << turns;
        ASSERT_EQ(game.log().Count(LogLevel::Error), 0) << game.log().Texts(LogLevel::Error)[0];
        // Every cube stands on its cell once things have settled (a row move ends within one
        // frame's progress of its cell).
        for (int x = 0; x < game.config().GridSize.x; ++x) {
            for (int y = 0; y < game.config().GridSize.y; ++y) {
                if (GameObject* cube = game.gm().GridObjects.CubeAt(x, y)) {
                    ASSERT_LT(glm::distance(cube->GetTransform().Position(),
                                            Vec3(float(x), float(y), -0.5f)),
                              0.05f)
                        << "turn " << turns;
                }
            }
        }
        const int lost = LossLines(game) - lossesBefore;
        ASSERT_LE(lost, 1) << "turn " << turns;
        if (lost == 1) {
            ++losses;
            // The loss wiped the board: only the fresh figures hang at the top, each at most
            // four rows tall, and the warning is off.
            const GameConfiguration& c = game.config();
            for (int x = 0; x < c.GridSize.x; ++x)
                for (int y = 0; y < c.GridSize.y - 4; ++y)
                    ASSERT_FALSE(game.gm().GridObjects.IsOccupied({x, y}))
                        << "turn " << turns << ": a cube at (" << x << ", " << y
                        << ") survived the wipe";
            ASSERT_GT(game.CubeCount(), 0) << "turn " << turns << ": a fresh board";
            ASSERT_FALSE(game.gm().WarningActive()) << "turn " << turns;
        }
        if (game.log().Lines().size() > 200) game.log().Clear();
    }
    EXPECT_EQ(turns, 1000);
    // A random player loses now and then; for this seed and the shipped data, this often.
    EXPECT_EQ(losses, 261);
    EXPECT_GT(game.gm().MissionController()->MissionsCompleted(), 0);
    // Objects do not pile up: cubes on the board, debris of the last seconds, the scene's own.
    EXPECT_LT(game.engine().ObjectCount(), 600u);
}

TEST(RestartTest, RestartingWhileATurnAPopupAndADropInRunLeavesOneGameRunning) {
    GameFixture game;
    // The opening drop-in is still playing; start a turn, then a win popup, then restart.
    game.Step();
    game.SetBoard(std::vector<std::string>(16, "........"));
    game.gm().GetGridController()->SpawnRandomFigures(8);
    game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    game.gm().OnClearedAllCubesEvent.Raise();
    game.gm().OnComboEvent.Raise(3);
    for (int i = 0; i < 20; ++i) game.Step();
    ASSERT_FALSE(game.drawing().CanDraw) << "the turn is running";
    const size_t tasksBefore = game.engine().Routines().LiveTasks();
    ASSERT_GT(tasksBefore, 0u);
    game.gm().Restart();
    game.Step();
    // Exactly one game: one game manager object, one drawing controller, a fresh board.
    int managers = 0;
    game.engine().FindComponent<GameManager>([&](const GameManager&) {
        ++managers;
        return false;
    });
    EXPECT_EQ(managers, 1);
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_TRUE(game.Settle());
    game.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    EXPECT_TRUE(game.Settle());
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
    EXPECT_EQ(game.CheckBoardConsistency(), "");
}

}  // namespace
}  // namespace upshot::test
