// A replay's reading and its verification, as the leaderboard does it for each submission: the
// daily board of a date played to its end by the built-in player, read, and replayed whole.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Replay.h"
#include "app/ReplayVerifier.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace upshot::bench {
namespace {

/// The replay file of the daily board of 2026-12-25, played once by the built-in player.
const std::string& DailyReplay() {
    static const std::string text = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "upshot-replay-bench";
        fs::remove_all(dir);
        std::istringstream in;
        std::ostringstream out, err;
        RunCommandLine(
            {"--headless", "--daily", "2026-12-25", "--autoplay", "30", "--save-dir", dir.string()},
            in, out, err, {});
        KeyValueStore::ResetInstance();
        std::ifstream file(dir / "replays" / "daily-2026-12-25.json", std::ios::binary);
        std::ostringstream s;
        s << file.rdbuf();
        fs::remove_all(dir);
        return s.str();
    }();
    return text;
}

void BM_ReadReplay(benchmark::State& state) {
    const std::string& text = DailyReplay();
    for (auto _ : state) benchmark::DoNotOptimize(Replay::Parse(text));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ReadReplay)->Unit(benchmark::kMicrosecond);

void BM_VerifyDailyReplay(benchmark::State& state) {
    const std::string& text = DailyReplay();
    const VerifierData data = VerifierData::Load(DataSource::Shipped());
    const int sink = Log::AddSink([](LogLevel, const std::string&) {});
    int turns = 0;
    for (auto _ : state) turns = VerifyReplay(text, data).TurnsReplayed;
    Log::RemoveSink(sink);
    state.counters["turns"] = turns;
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_VerifyDailyReplay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace upshot::bench
