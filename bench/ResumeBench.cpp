// How long the start of a game left in the middle takes: its board rebuilt from the drawings
// saved with it (free play, played by the built-in player for 30 and 100 turns), as the window
// and the page do it before their first frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "BenchGame.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace upshot::bench {
namespace {

namespace fs = std::filesystem;

/// A save folder holding a free game left after `turns` turns.
std::string SavedGame(int turns) {
    const fs::path dir =
        fs::temp_directory_path() / ("upshot-resume-bench-" + std::to_string(turns));
    fs::remove_all(dir);
    std::istringstream in;
    std::ostringstream out, err;
    RunCommandLine({"--headless", "--seed", "7", "--autoplay", std::to_string(turns), "--set",
                    "TutorialMode=Never", "--save-dir", dir.string()},
                   in, out, err, {});
    KeyValueStore::ResetInstance();
    return dir.string();
}

void BM_ResumeGame(benchmark::State& state) {
    const int turns = int(state.range(0));
    const std::string dir = SavedGame(turns);
    Log::SetStderrEnabled(false);
    int rebuilt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameSessionOptions o;
        o.data.settingsOverrides = {{"TutorialMode", "Never"}};
        o.saveDir = dir;
        o.resume = true;
        o.analytics = std::make_unique<NullAnalytics>();
        auto session = std::make_unique<GameSession>(std::move(o));
        state.ResumeTiming();
        session->Start();
        state.PauseTiming();
        rebuilt = session->TurnsRebuilt();
        session.reset();
        KeyValueStore::ResetInstance();
        state.ResumeTiming();
    }
    state.counters["turns"] = rebuilt;
    fs::remove_all(dir);
}
BENCHMARK(BM_ResumeGame)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace upshot::bench
