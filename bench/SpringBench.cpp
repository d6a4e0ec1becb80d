// Cost of one frame of cube wobble: Simulate on 500 kicked springs.

#include <benchmark/benchmark.h>

#include <vector>

#include "effects/SpringSimulator3D.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

constexpr int kSprings = 500;

std::vector<SpringSimulator3D> Springs(bool kicked) {
    std::vector<SpringSimulator3D> springs(kSprings);
    for (int i = 0; i < kSprings; ++i) {
        springs[size_t(i)].Simulate(1.0f / 60.0f);  // past the first evaluation
        if (kicked) springs[size_t(i)].AddVelocity(Vec3(0.01f * float(i % 7), 1.0f, 0.0f));
    }
    return springs;
}

void BM_SimulateActiveSprings(benchmark::State& state) {
    Engine engine;
    engine.Step(1.0f / 60.0f);
    std::vector<SpringSimulator3D> springs = Springs(true);
    for (auto _ : state) {
        for (SpringSimulator3D& s : springs) {
            // A small kick every frame keeps every record active without changing the work.
            s.AddVelocity(Vec3(0.0f, 0.001f, 0.0f));
            s.Simulate();
        }
        benchmark::DoNotOptimize(springs.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprings);
}
BENCHMARK(BM_SimulateActiveSprings)->Unit(benchmark::kMicrosecond);

void BM_SimulateSettledSprings(benchmark::State& state) {
    Engine engine;
    engine.Step(1.0f / 60.0f);
    std::vector<SpringSimulator3D> springs = Springs(false);
    for (auto _ : state) {
        for (SpringSimulator3D& s : springs) s.Simulate();
        benchmark::DoNotOptimize(springs.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprings);
}
BENCHMARK(BM_SimulateSettledSprings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace upshot
