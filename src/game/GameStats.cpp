#include "game/GameStats.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

using nlohmann::ordered_json;

/// The members of the file, in the order they are written.
template <class Visit>
void ForEachMember(GameStats& s, Visit&& visit) {
    visit("gamesPlayed", s.GamesPlayed);
    visit("bestMissions", s.BestMissions);
    visit("totalRows", s.TotalRows);
    visit("bestCombo", s.BestCombo);
    visit("timePlayed", s.TimePlayed);
    visit("bestRows", s.BestRows);
    visit("bestCombos", s.BestCombos);
    visit("bestTurns", s.BestTurns);
    visit("bestSeconds", s.BestSeconds);
}

bool ReadMember(const ordered_json& j, int& out) {
    if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > 2147483647)
        return false;
    out = j.get<int>();
    return true;
}

bool ReadMember(const ordered_json& j, double& out) {
    if (!j.is_number() || !(j.get<double>() >= 0) || j.get<double>() > 1e12) return false;
    out = j.get<double>();
    return true;
}

}  // namespace

std::string GameStats::FilePath() {
    return Storage::Join(Storage::PersistentDataPath(), "stats.json");
}

std::string GameStats::CorruptCopyPath() {
    return FilePath() + ".corrupt";
}

std::string GameStats::ToJson() const {
    ordered_json j;
    GameStats copy = *this;
    ForEachMember(copy, [&](const char* name, auto& value) { j[name] = value; });
    return j.dump();
}

bool GameStats::FromJson(const std::string& text, GameStats& out, std::string& problem) {
    ordered_json j = ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    GameStats read;
    bool ok = true;
    // Members missing from the file keep their empty values; a member of the wrong kind makes
    // the whole file unreadable rather than half-read.
    ForEachMember(read, [&](const char* name, auto& value) {
        if (!ok || !j.contains(name)) return;
        if (!ReadMember(j[name], value)) {
            problem = std::string(name) + " is not a number of 0 or more";
            ok = false;
        }
    });
    if (ok) out = read;
    return ok;
}

GameStats GameStats::Load() {
    GameStats stats;
    const std::string path = FilePath();
    try {
        if (!Storage::Exists(path)) return stats;
        const std::string text = Storage::ReadAllText(path);
        std::string problem;
        if (GameStats::FromJson(text, stats, problem)) return stats;
        stats = GameStats();
        try {
            const std::string kept = Storage::WriteKeptCopy(CorruptCopyPath(), text);
            Log::Warning(path + ": unreadable stats (" + problem +
                         "); starting with empty stats (the old content is kept in " + kept + ")");
        } catch (const std::exception& e) {
            stats._writable = false;
            Log::Warning(path + ": unreadable stats (" + problem + ") and no copy could be kept (" +
                         e.what() + "); the file is left as it is and not saved over");
        }
    } catch (const std::exception& e) {
        stats._writable = false;
        Log::Warning(std::string("stats: ") + e.what() + "; the stats are not saved in this run");
    }
    return stats;
}

void GameStats::Save() const {
    if (!_writable) return;
    try {
        Storage::WriteAllText(FilePath(), ToJson());
    } catch (const std::exception& e) {
        Log::Warning(std::string("stats: not saved: ") + e.what());
    }
}

void GameStats::AddGame(const GameResult& game) {
    AddRows(game.Rows);
    CountFinishedGame(game);
}

void GameStats::CountFinishedGame(const GameResult& game) {
    ++GamesPlayed;
    BestMissions = std::max(BestMissions, game.Missions);
    BestCombo = std::max(BestCombo, game.BestCombo);
    BestRows = std::max(BestRows, game.Rows);
    BestCombos = std::max(BestCombos, game.Combos);
    BestTurns = std::max(BestTurns, game.Turns);
    BestSeconds = std::max(BestSeconds, game.Seconds);
}

}  // namespace upshot
