// Frame time of the window renderer, offscreen under a display (Xvfb and a software GL do):
// the shipped board after its opening drop-in, and a 64 x 128 board full of cubes. Every box of
// a frame is one instanced draw call, so the call count stays the same at any board size.
// BM_GameFrame* step the game as the window does before drawing; set against BM_Render* (the
// same cubes, the same renderer, no game step) they give the game's share of a frame; on the
// 64 x 128 board, which has no game, the step is the engine's own walk over its 16384 objects.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchGame.h"
#include "app/GameScene.h"
#include "app/SceneData.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Storage.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/SceneCollector.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlApp.h"

namespace upshot::bench {
namespace {

/// The started game, its opening drop-in finished.
struct ShippedGame {
    std::unique_ptr<GameSession> session = StartBenchGame();
    Engine& engine = session->engine();
};

/// A camera over a width x height board with a cube (and its visible child) in every cell.
struct FullBoard {
    FullBoard(int width, int height) {
        GameObject& cam = engine.CreateObject("Main Camera");
        auto& camera = cam.AddComponent<Camera>();
        camera.FieldOfView = 40;
        camera.FarClip = 1000;
        const float distance = float(height) * 0.5f / std::tan(glm::radians(20.0f)) + 4;
        cam.GetTransform().SetPosition(
            {float(width - 1) * 0.5f, float(height - 1) * 0.5f, -distance});
        const char* colors[] = {"#3fc1ff", "#ffd23f", "#b565ff", "#4fe07a", "#ff8a3d"};
        std::vector<MaterialRef> materials;
        for (int i = 0; i < 5; ++i) {
            auto m = std::make_shared<Material>();
            unsigned r = 0, g = 0, b = 0;
            std::sscanf(colors[i], "#%02x%02x%02x", &r, &g, &b);
            m->Color = {float(r) / 255, float(g) / 255, float(b) / 255, 1};
            materials.push_back(m);
        }
        GameObject& instances = engine.CreateObject("Instances");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                GameObject& cube = engine.CreateObject("Cube", &instances.GetTransform());
                cube.GetTransform().SetLocalPosition({float(x), float(y), -0.5f});
                GameObject& visual = engine.CreateObject("Visual", &cube.GetTransform());
                auto& mesh = visual.AddComponent<MeshRenderer>();
                mesh.MeshScale = {0.94f, 0.94f, 0.94f};
                mesh.SharedMaterial = materials[size_t(x + y) % materials.size()];
            }
    }
    Engine engine;
};

void RenderFrames(benchmark::State& state, Engine& engine, bool step = false) {
    if (!sdl::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    sdl::OffscreenRenderer offscreen(int(state.range(0)), int(state.range(1)),
                                     DataSource::Shipped().shippedDir + "/fonts");
    if (!offscreen.Ok()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    int calls = 0;
    for (auto _ : state) {
        if (step) engine.Step(1.0f / 60.0f);
        calls = offscreen.Render(engine);
        offscreen.Finish();  // a software GL draws on the CPU: count its work too
    }
    state.counters["draw calls"] = calls;
}

void BM_RenderShippedBoard(benchmark::State& state) {
    ShippedGame game;
    RenderFrames(state, game.engine);
}
BENCHMARK(BM_RenderShippedBoard)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

void BM_RenderFullBoard64x128(benchmark::State& state) {
    FullBoard board(64, 128);
    RenderFrames(state, board.engine);
    state.counters["boxes"] = 64 * 128;
}
BENCHMARK(BM_RenderFullBoard64x128)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

void BM_GameFrameShippedBoard(benchmark::State& state) {
    ShippedGame game;
    RenderFrames(state, game.engine, true);
}
BENCHMARK(BM_GameFrameShippedBoard)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

void BM_StepAndRenderFullBoard64x128(benchmark::State& state) {
    FullBoard board(64, 128);
    RenderFrames(state, board.engine, true);
    state.counters["boxes"] = 64 * 128;
}
BENCHMARK(BM_StepAndRenderFullBoard64x128)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

/// Gathering the draw list alone (no GL, no display): the scene walk and the instance data.
void BM_CollectFullBoard64x128(benchmark::State& state) {
    FullBoard board(64, 128);
    render::SceneCollector collector(nullptr, nullptr);
    render::DrawList list;
    for (auto _ : state) {
        collector.Collect(board.engine, {1080, 1920}, list);
        benchmark::DoNotOptimize(list.boxes.data());
    }
    state.counters["boxes"] = double(list.boxes.size());
}
BENCHMARK(BM_CollectFullBoard64x128)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace upshot::bench
