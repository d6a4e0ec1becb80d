// The game's own step over a play, frame by frame, at the pace of a slow phone's page: steps of
// 1/20 s (the longest a window steps; a page whose frames take longer steps that), which is
// three fixed physics steps a frame. Standing lines are drawn where they fill the most rows,
// so the play has what makes a play frame heavy: figures flying, rows bursting into debris,
// the debris flying and shrinking away, new figures coming down. Each frame's step is timed
// alone: the counters give its median, 95th percentile and longest, and the allocations a
// frame; the benchmark's time is a whole play's. With PLAYBENCH_LIST=1 in the environment it
// lists every frame over 2 ms by its number (what makes the long frames).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "AllocationCounter.h"
#include "BenchGame.h"
#include "app/GameSession.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace upshot::bench {
namespace {

constexpr int kHz = 20;
constexpr int kBandRows = 5;  // scenes/game.json's DrawingAreaHeight
constexpr int kDrawings = 8;

/// A standing line of four in the column where it fills the most rows (the most room on a tie),
/// or nothing when no column has room; `board` is GameSession::Board() (top row first).
std::optional<std::vector<Int2>> StandingLine(const std::vector<std::string>& board) {
    const int height = int(board.size()), width = int(board.front().size());
    auto taken = [&](int x, int y) {
        return board[size_t(height - 1 - y)][size_t(x)] != GameSession::kEmptyCell;
    };
    int bestX = -1, bestFilled = -1, bestTop = -1;
    for (int x = 0; x < width; ++x) {
        bool free = true;
        for (int y = 1; y < kBandRows; ++y) free = free && !taken(x, y);
        if (!free) continue;
        int top = height - 1;  // the line flies up to the first cube above the band
        for (int y = kBandRows; y < height; ++y)
            if (taken(x, y)) {
                top = y - 1;
                break;
            }
        if (top < 4) continue;
        int filled = 0;
        for (int y = top - 3; y <= top; ++y) {
            bool full = true;
            for (int c = 0; c < width; ++c) full = full && (c == x || taken(c, y));
            filled += full ? 1 : 0;
        }
        if (filled > bestFilled || (filled == bestFilled && top > bestTop)) {
            bestX = x;
            bestFilled = filled;
            bestTop = top;
        }
    }
    if (bestX < 0) return std::nullopt;
    return std::vector<Int2>{{bestX, 1}, {bestX, 2}, {bestX, 3}, {bestX, 4}};
}

struct FrameTimes {
    std::vector<double> micros;
    uint64_t allocations = 0;

    void Step(GameSession& session) {
        const uint64_t before = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        session.Step();
        const auto end = std::chrono::steady_clock::now();
        allocations += AllocationCount() - before;
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
};

/// One play: kDrawings standing lines, each drawn a cell a frame, then its turn until the board
/// takes a drawing again, then the last debris's 4.5 s.
void Play(FrameTimes& times) {
    Log::SetStderrEnabled(false);
    GameSessionOptions o;
    o.data.settingsOverrides = {{"TutorialMode", "Never"}};
    // In memory where the system has a folder there: a page's saves never wait for a disk, and
    // a disk's flush after every turn would be most of the longest frames here.
    const std::filesystem::path memory = "/dev/shm";
    o.saveDir =
        ((std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path()) /
         "upshot-play-bench")
            .string();
    o.seed = 7;
    o.hz = kHz;
    o.analytics = std::make_unique<NullAnalytics>();
    GameSession session(std::move(o));
    session.Start();
    session.Settle();
    InputQueue& input = session.engine().InputEvents();
    for (int turn = 0; turn < kDrawings; ++turn) {
        const auto line = StandingLine(session.Board());
        if (!line) break;
        input.PointerDown(session.CellToScreen((*line)[0]));
        times.Step(session);
        for (size_t i = 1; i < line->size(); ++i) {
            input.PointerMove(session.CellToScreen((*line)[i]));
            times.Step(session);
        }
        input.PointerUp(session.CellToScreen(line->back()));
        times.Step(session);
        for (int frame = 0; frame < 30 * kHz && session.Busy(); ++frame) times.Step(session);
    }
    for (int frame = 0; frame < 9 * kHz / 2; ++frame) times.Step(session);
}

void BM_PlayFrames(benchmark::State& state) {
    FrameTimes times;
    for (auto _ : state) Play(times);
    std::vector<double> sorted = times.micros;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double p) {
        return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * p))];
    };
    state.counters["frames"] = double(sorted.size()) / double(state.iterations());
    state.counters["median_us"] = at(0.5);
    state.counters["p95_us"] = at(0.95);
    state.counters["max_us"] = sorted.back();
    state.counters["allocs/frame"] = double(times.allocations) / double(sorted.size());
    if (std::getenv("PLAYBENCH_LIST"))
        for (size_t i = 0; i < times.micros.size(); ++i)
            if (times.micros[i] > 2000)
                std::fprintf(stderr, "frame %zu: %.0f us\n", i, times.micros[i]);
}
BENCHMARK(BM_PlayFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace upshot::bench
