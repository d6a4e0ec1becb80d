#include "game/GameStats.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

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

bool ReadDaily(const ordered_json& j, std::vector<DailyDay>& out, std::string& problem) {
    if (!j.is_array()) {
        problem = "daily is not a list";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const ordered_json& e = j[i];
        const std::string at = "daily[" + std::to_string(i) + "]";
        std::optional<CalendarDate> date;
        if (e.is_object() && e.contains("date") && e["date"].is_string())
            date = CalendarDate::Parse(e["date"].get<std::string>());
        if (!date) {
            problem = at + ".date is not a date (YYYY-MM-DD)";
            return false;
        }
        if (!out.empty() && out.back().Date.DaysSinceEpoch() >= date->DaysSinceEpoch()) {
            problem = at + ".date does not follow the day before it";
            return false;
        }
        DailyDay day;
        day.Date = *date;
        for (auto [name, value] : {std::pair<const char*, int*>{"score", &day.Score},
                                   {"best", &day.Best},
                                   {"games", &day.Games}})
            if (!e.contains(name) || !ReadMember(e[name], *value)) {
                problem = at + "." + name + " is not a number of 0 or more";
                return false;
            }
        if (day.Best < day.Score || day.Games < 1) {
            problem = at + ": best below the score, or no game";
            return false;
        }
        out.push_back(day);
    }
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
    // Written only once there is a day, so a file without daily games stays as older builds
    // wrote it.
    if (!Daily.empty()) {
        ordered_json days = ordered_json::array();
        for (const DailyDay& d : Daily)
            days.push_back({{"date", d.Date.ToString()},
                            {"score", d.Score},
                            {"best", d.Best},
                            {"games", d.Games}});
        j["daily"] = days;
    }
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
    if (ok && j.contains("daily")) ok = ReadDaily(j["daily"], read.Daily, problem);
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

namespace upshot {

DailyOutcome GameStats::AddDailyGame(CalendarDate day, int score) {
    score = std::max(score, 0);
    auto at =
        std::lower_bound(Daily.begin(), Daily.end(), day, [](const DailyDay& d, CalendarDate x) {
            return d.Date.DaysSinceEpoch() < x.DaysSinceEpoch();
        });
    if (at != Daily.end() && at->Date == day) {
        at->Best = std::max(at->Best, score);
        ++at->Games;
        return DailyOutcome::Practice;
    }
    Daily.insert(at, DailyDay{day, score, score, 1});
    return DailyOutcome::Counted;
}

const DailyDay* GameStats::DailyOf(CalendarDate day) const {
    for (const DailyDay& d : Daily)
        if (d.Date == day) return &d;
    return nullptr;
}

int GameStats::DailyStreak(CalendarDate today) const {
    // Walk back from the newest day not after today.
    int streak = 0;
    const int64_t now = today.DaysSinceEpoch();
    int64_t expected = now;
    for (auto it = Daily.rbegin(); it != Daily.rend(); ++it) {
        const int64_t d = it->Date.DaysSinceEpoch();
        if (d > now) continue;
        if (streak == 0 && d == now - 1) expected = d;
        if (d != expected) break;
        ++streak;
        --expected;
    }
    return streak;
}

int GameStats::BestDailyStreak() const {
    int best = 0, run = 0;
    for (size_t i = 0; i < Daily.size(); ++i) {
        const bool next =
            i > 0 && Daily[i].Date.DaysSinceEpoch() == Daily[i - 1].Date.DaysSinceEpoch() + 1;
        run = next ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace upshot
