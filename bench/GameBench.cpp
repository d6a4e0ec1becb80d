// The started game at the shipped board: one idle frame, and one recognition.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "AllocationCounter.h"
#include "BenchGame.h"
#include "app/GameScene.h"
#include "app/SceneData.h"
#include "game/FigureRecognition.h"
#include "game/GameManager.h"
#include "game/Transformations.h"
#include "input/DrawingController.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/physics/PhysicsWorld.h"

namespace upshot::bench {
namespace {

void BM_IdleFrame(benchmark::State& state) {
    StartedGame game;
    uint64_t frames = 0;
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        game.engine.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs/frame"] = double(AllocationCount() - allocationsBefore) / double(frames);
    state.counters["objects"] = double(game.engine.ObjectCount());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_Recognition(benchmark::State& state) {
    DataSource source = DataSource::Shipped();
    SceneData data = LoadSceneData(source);
    Transformations::CreateMatrices();
    const auto& matrices = *Transformations::Matrices();
    // The L drawn from its foot: found at the last figure, a late anchor.
    const std::vector<Int2> drawing = {{2, 1}, {1, 1}, {0, 1}, {0, 2}};
    for (auto _ : state)
        benchmark::DoNotOptimize(RecognizeFigure(data.Configuration->Figures, matrices, drawing));
}
BENCHMARK(BM_Recognition)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace upshot::bench
