// Frame time of the window renderer, offscreen under a display (Xvfb and a software GL do):
// the shipped board after its opening drop-in, and a 64 x 128 board full of cubes. Every box of
// a frame is one instanced draw call, so the call count stays the same at any board size.
// BM_GameFrame* step the game as the window does before drawing; set against BM_Render* (the
// same cubes, the same renderer, no game step) they give the game's share of a frame; on the
// 64 x 128 board, which has no game, the step is the engine's own walk over its 16384 objects.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "AllocationCounter.h"
#include "BenchGame.h"
#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/SceneData.h"
#include "game/GameManager.h"
#include "game/Occupancy.h"
#include "input/DrawingController.h"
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
#include "ui/GameMenuController.h"

namespace upshot::bench {
namespace {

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

/// A frame bench is run at two drawable sizes (a 1080p phone's and a quarter of it) and told in
/// milliseconds.
void FrameSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);
}

void BM_RenderShippedBoard(benchmark::State& state) {
    StartedGame game;
    RenderFrames(state, game.engine);
}
BENCHMARK(BM_RenderShippedBoard)->Apply(FrameSizes);

/// The frames of a 64 x 128 board full of cubes, each stepped first when `step`.
void RenderFullBoard(benchmark::State& state, bool step) {
    FullBoard board(64, 128);
    RenderFrames(state, board.engine, step);
    state.counters["boxes"] = 64 * 128;
}

void BM_RenderFullBoard64x128(benchmark::State& state) {
    RenderFullBoard(state, false);
}
BENCHMARK(BM_RenderFullBoard64x128)->Apply(FrameSizes);

void BM_GameFrameShippedBoard(benchmark::State& state) {
    StartedGame game;
    RenderFrames(state, game.engine, true);
}
BENCHMARK(BM_GameFrameShippedBoard)->Apply(FrameSizes);

void BM_StepAndRenderFullBoard64x128(benchmark::State& state) {
    RenderFullBoard(state, true);
}
BENCHMARK(BM_StepAndRenderFullBoard64x128)->Apply(FrameSizes);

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

/// The shipped game played by the built-in player a frame at a time: a new drawing once the
/// board is idle, so the frames are those of play (flights, clears, debris, popups, the HUD).
class PlayedGame {
public:
    PlayedGame()
        : _session(StartBenchGame({}, FreshFolder())),
          _bot(BotRules::From(
              *_session->gm().Configuration,
              _session->gm().GetDrawingController()
                  ? _session->gm().GetDrawingController()->DrawingCancellationZoneHeight
                  : 1.0f)) {}
    ~PlayedGame() {
        _session.reset();
        std::error_code error;
        std::filesystem::remove_all(_folder, error);
    }
    Engine& engine() { return _session->engine(); }

    /// Steps one frame; starts the next drawing (its own few frames) when the board is idle.
    void NextFrame() {
        if (_session->Busy()) {
            _idle = 0;
        } else if (++_idle >= 2) {
            _idle = 0;
            if (GameMenuController* menus = _session->Menus();
                menus && menus->OpenPanel() == PanelNameID::GameoverLose)
                menus->Continue();
            const std::vector<Int2> drawing =
                _bot.ChooseDrawing(Occupancy::Of(_session->gm().GridObjects));
            if (!drawing.empty()) _session->Draw(drawing);
        }
        _session->Step();
    }

private:
    /// An empty save folder of this run's own: every run plays the same game from nothing.
    std::string FreshFolder() {
        _folder = (std::filesystem::temp_directory_path() /
                   ("upshot-bench-play-" + std::to_string(::getpid())))
                      .string();
        std::error_code error;
        std::filesystem::remove_all(_folder, error);
        return _folder;
    }

    std::string _folder;
    std::unique_ptr<GameSession> _session;
    Bot _bot;
    int _idle = 0;
};

/// What the window or the page gathers a play frame's draw list with: the shipped fonts for its
/// labels and a particle simulation for its effects.
struct PlayCollector {
    PlayCollector() {
        font.Load(DataSource::Shipped().shippedDir + "/fonts/DejaVuSans.ttf",
                  DataSource::Shipped().shippedDir + "/fonts/DejaVuSans-Bold.ttf");
    }
    render::FontAtlas font;
    render::ParticleSimulation particles;
    render::SceneCollector collector{&font, &particles};
};

/// FNV-1a over `bytes` bytes at `data`, continuing from `hash`.
uint64_t Fnv(const void* data, size_t bytes, uint64_t hash) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    return hash;
}

/// `hash` continued over every box and quad vertex of `list`.
uint64_t Checksum(const render::DrawList& list, uint64_t hash) {
    for (const render::QuadBatch* batch : {&list.under, &list.over, &list.ui})
        hash =
            Fnv(batch->vertices.data(), batch->vertices.size() * sizeof(render::QuadVertex), hash);
    return Fnv(list.boxes.data(), list.boxes.size() * sizeof(render::BoxInstance), hash);
}

/// Gathering the draw list of the shipped game in play, with its labels and particles (no GL):
/// what a play frame of the window or the page does before its GL calls. Only the gathering is
/// timed; the game's steps between are not.
void BM_CollectShippedPlay(benchmark::State& state) {
    PlayedGame game;
    PlayCollector play;
    render::SceneCollector& collector = play.collector;
    render::DrawList list;
    // The glyphs of the first frames are baked once: not what a frame of play costs.
    for (int i = 0; i < 120; ++i) {
        game.NextFrame();
        collector.Collect(game.engine(), {1170, 2532}, list);
    }
    uint64_t allocations = 0, frames = 0, checksum = 1469598103934665603ull;
    size_t quads = 0, boxes = 0;
    for (auto _ : state) {
        game.NextFrame();
        const uint64_t before = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        collector.Collect(game.engine(), {1170, 2532}, list);
        const auto end = std::chrono::steady_clock::now();
        allocations += AllocationCount() - before;
        ++frames;
        quads += list.under.QuadCount() + list.over.QuadCount() + list.ui.QuadCount();
        boxes += list.boxes.size();
        checksum = Checksum(list, checksum);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["allocs/frame"] = double(allocations) / double(frames);
    state.counters["quads/frame"] = double(quads) / double(frames);
    state.counters["boxes/frame"] = double(boxes) / double(frames);
    // Two builds that print the same checksum collected the same lists: the same pictures.
    std::fprintf(stderr, "BM_CollectShippedPlay: checksum of the draw lists %016llx\n",
                 static_cast<unsigned long long>(checksum));
}
BENCHMARK(BM_CollectShippedPlay)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

/// Comparing a frame's draw list with the one drawn last when nothing changed (the whole of both
/// is read): what a window or page at rest does each frame before it decides not to draw.
void BM_SamePictureShippedPlay(benchmark::State& state) {
    PlayedGame game;
    PlayCollector play;
    render::SceneCollector& collector = play.collector;
    render::DrawList list, again;
    for (int i = 0; i < 240; ++i) game.NextFrame();
    collector.Collect(game.engine(), {1170, 2532}, list);
    collector.Collect(game.engine(), {1170, 2532}, again);
    for (auto _ : state) benchmark::DoNotOptimize(render::SamePicture(list, again));
    state.counters["bytes"] =
        double(list.boxes.size() * sizeof(render::BoxInstance) +
               (list.under.vertices.size() + list.over.vertices.size() + list.ui.vertices.size()) *
                   sizeof(render::QuadVertex));
    if (!render::SamePicture(list, again)) state.SkipWithError("the two lists differ");
}
BENCHMARK(BM_SamePictureShippedPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace upshot::bench
