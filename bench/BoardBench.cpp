// The board's heavy moments on a wide board: clearing a full row of 64 cubes with all its debris,
// frame by frame until the debris is gone, and one frame of 500 wobbling cubes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "BenchGame.h"
#include "app/GameScene.h"
#include "app/SceneData.h"
#include "game/GameManager.h"
#include "game/GridController.h"
#include "input/DrawingController.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/physics/PhysicsWorld.h"

namespace upshot::bench {
namespace {

/// A started game on a 64 x 128 board with its opening drop-in finished.
struct WideGame {
    std::unique_ptr<GameSession> session = StartBenchGame({{"GridSize", "64,128"}});
    Engine& engine = session->engine();

    GameManager& gm() { return *GameManager::Instance(); }

    /// Removes every cube of the board.
    void ClearBoard() {
        Grid& grid = gm().GridObjects;
        for (int x = 0; x < grid.Width(); ++x)
            for (int y = 0; y < grid.Height(); ++y)
                if (GameObject* cube = grid.CubeAt(x, y)) {
                    engine.DestroyImmediate(*cube);
                    grid(x, y) = ObjectHandle();
                }
    }

    void Put(Int2 cell) {
        gm().GridObjects[cell] =
            gm().SpawnTemporaryBlock(cell, gm().GetDrawingController()->CubeDrawingMaterial);
    }
};

void BM_ClearWideRow(benchmark::State& state) {
    WideGame game;
    PhysicsWorld& physics = *PhysicsWorld::Of(game.engine);
    const int row = 10;
    size_t peakBodies = 0;
    uint64_t frames = 0;
    double frameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.ClearBoard();
        for (int x = 0; x < game.gm().GridObjects.Width(); ++x) game.Put({x, row});
        // A few rows of witnesses above the row, for the wobble kick at the end.
        for (int x = 0; x < 64; x += 2) game.Put({x, row + 3});
        game.engine.Step(1.0f / 60.0f);
        state.ResumeTiming();

        const CoroutineId clear =
            game.gm().StartCoroutine(game.gm().GetGridController()->CompleteTetris(row));
        while (game.engine.Routines().IsRunning(clear) || physics.BodyCount() > 0) {
            const auto start = std::chrono::steady_clock::now();
            game.engine.Step(1.0f / 60.0f);
            frameSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
            peakBodies = std::max(peakBodies, physics.BodyCount());
        }
    }
    state.counters["us/frame"] = frames ? frameSeconds * 1e6 / double(frames) : 0;
    state.counters["frames"] =
        benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["peak_bodies"] = double(peakBodies);
}
BENCHMARK(BM_ClearWideRow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WobbleFrame500(benchmark::State& state) {
    WideGame game;
    game.ClearBoard();
    // 500 cubes in rows 20 to 27, all within the kick's reach of row 24.
    for (int i = 0; i < 500; ++i) game.Put({i % 64, 20 + i / 64});
    game.engine.Step(1.0f / 60.0f);  // the springs' first evaluation
    GridController& grid = *game.gm().GetGridController();
    uint64_t frame = 0;
    for (auto _ : state) {
        if (frame++ % 30 == 0) {
            state.PauseTiming();
            grid.AddSpringVelocity(24);
            state.ResumeTiming();
        }
        game.engine.Step(1.0f / 60.0f);
    }
    state.counters["cubes"] = 500;
}
BENCHMARK(BM_WobbleFrame500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace upshot::bench
