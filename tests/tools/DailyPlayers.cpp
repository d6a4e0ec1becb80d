// Plays many different daily games of one date to their end, headless, and writes each game's
// replay file as the game recorded it: real games for the leaderboard server's load runs
// (bench/ServerLoad.py). Each game is played by the built-in player choosing among its best few
// drawings at random (a generator of this tool's own, seeded by the game's number), so the games
// differ as players' games do: some lose early, some last the day's turns.
//
//   upshot_daily_players --date YYYY-MM-DD --games N [--first K] --out DIR [--assets DIR]
//
// Writes DIR/game-K.json ... for games K to K + N - 1 and prints one line per game: the file,
// its turns and its score.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Bot.h"
#include "app/GameSession.h"
#include "app/ReplayRecorder.h"
#include "app/SceneData.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "ui/GameMenuController.h"

using namespace upshot;

namespace {

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "upshot_daily_players: %s\nusage: upshot_daily_players --date YYYY-MM-DD "
                 "--games N [--first K] --out DIR [--assets DIR]\n",
                 why.c_str());
    std::exit(2);
}

/// One game of `date`'s board to its end; returns the finished game's replay ("" when the
/// game did not end).
std::string PlayOne(const CalendarDate& date, const DataSource& data, int number,
                    const std::string& scratch) {
    std::string finished;
    ReplayRecorder::OnFinished = [&finished](const Replay& replay) {
        if (replay.Mode.IsDaily()) finished = replay.ToJson();
    };
    std::filesystem::remove_all(scratch);
    KeyValueStore::ResetInstance();
    GameSessionOptions options;
    options.data = data;
    options.saveDir = scratch;
    options.mode = GameMode::Daily(date);
    options.tutorial = false;
    options.capabilities.RecordReplays = true;
    {
        GameSession session(std::move(options));
        session.Start();
        const DrawingController* dc = session.gm().GetDrawingController();
        const Bot bot(BotRules::From(*session.gm().Configuration,
                                     dc ? dc->DrawingCancellationZoneHeight : 1.0f));
        std::mt19937 choices(uint32_t(number) * 2654435761u + 12345u);
        // How far from the best drawing this player strays (never not at all: two players who
        // always took the best drawing would send the very same game).
        const int spread = 2 + int(choices() % 5);
        for (int turn = 0; turn < 10000 && finished.empty(); ++turn) {
            if (!session.Settle()) break;
            GameManager& gm = session.gm();
            if (gm.GameOver()) break;
            const Occupancy board = Occupancy::Of(gm.GridObjects);
            std::vector<std::pair<double, std::vector<Int2>>> ranked;
            for (auto& drawing : bot.LegalDrawings(board))
                ranked.emplace_back(bot.Score(bot.Simulate(board, drawing)), std::move(drawing));
            if (ranked.empty()) break;
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            const size_t pick = choices() % std::min<size_t>(ranked.size(), size_t(spread));
            session.Draw(ranked[pick].second);
        }
        session.Settle();
    }
    ReplayRecorder::OnFinished = nullptr;
    KeyValueStore::ResetInstance();
    std::filesystem::remove_all(scratch);
    return finished;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dateText, out, assets;
    int games = 0, first = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--date")
            dateText = value();
        else if (arg == "--games")
            games = std::atoi(value().c_str());
        else if (arg == "--first")
            first = std::atoi(value().c_str());
        else if (arg == "--out")
            out = value();
        else if (arg == "--assets")
            assets = value();
        else
            Usage("unknown option " + arg);
    }
    const auto date = CalendarDate::Parse(dateText);
    if (!date) Usage("--date must be YYYY-MM-DD");
    if (games < 1 || out.empty()) Usage("--games and --out are needed");
    DataSource data = DataSource::Shipped();
    if (!assets.empty()) data.shippedDir = assets;
    std::filesystem::create_directories(out);
    const std::string scratch =
        (std::filesystem::temp_directory_path() /
         ("upshot-daily-players-" + std::to_string(::getpid()) + "-" + std::to_string(first)))
            .string();
    const int sink = Log::AddSink([](LogLevel, const std::string&) {});
    Log::SetStderrEnabled(false);
    int failed = 0;
    for (int n = first; n < first + games; ++n) {
        const std::string replay = PlayOne(*date, data, n, scratch);
        if (replay.empty()) {
            ++failed;
            std::fprintf(stderr, "upshot_daily_players: game %d did not end\n", n);
            continue;
        }
        const std::string file = out + "/game-" + std::to_string(n) + ".json";
        std::ofstream(file, std::ios::binary) << replay;
        std::printf("%s\n", file.c_str());
    }
    Log::RemoveSink(sink);
    return failed ? 1 : 0;
}
