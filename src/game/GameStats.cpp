/*
 * Turns the player's record into JSON and back, and reconciles it with the file at each save. Load
 * returns the file's record, or one that a failed save left in a process-wide slot, along with a
 * snapshot of its running totals. Play then changes the record through the Add methods, and Save
 * reads the file again, adds what changed since the snapshot, writes, and takes a new snapshot.
 * Two flags steer Save: an unwritable record is not written at all, and a record whose unreadable
 * file was set aside skips the merge. The daily list stays in strictly ascending date order, which
 * merging, inserting and the streaks rely on.
 */
#include "game/GameStats.h"

#include <algorithm>
#include <cstdint>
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
    // Writing and reading share this list, so a key cannot differ between them. Renaming a key
    // makes the value in existing files count as missing, which reads as zero. The visitor has to
    // accept both int and double members.
    visit("gamesPlayed", s.GamesPlayed);
    visit("bestMissions", s.BestMissions);
    visit("totalRows", s.TotalRows);
    visit("bestCombo", s.BestCombo);
    visit("timePlayed", s.TimePlayed);
    visit("bestRows", s.BestRows);
    visit("bestCombos", s.BestCombos);
    visit("bestTurns", s.BestTurns);
    visit("bestSeconds", s.BestSeconds);
    visit("bestScore", s.BestScore);
}

/// Reads a count: false when it is not a whole number; one beyond 0..MaxCount is held at the
/// nearest end and sets `clamped`.
bool ReadMember(const ordered_json& j, int& out, bool& clamped) {
    // Unsigned values are taken first because the signed test below accepts them too, and one
    // above the int64 range would turn negative there. 3000000000 is read as 2147483647 and
    // flagged; -5 falls through to the signed branch and becomes 0. A fraction such as 2.5 is
    // refused.
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        clamped = v > uint64_t(GameStats::MaxCount);
        out = clamped ? GameStats::MaxCount : int(v);
        return true;
    }
    if (!j.is_number_integer()) return false;
    const int64_t v = j.get<int64_t>();
    clamped = v < 0 || v > GameStats::MaxCount;
    out = int(std::clamp<int64_t>(v, 0, GameStats::MaxCount));
    return true;
}

bool ReadMember(const ordered_json& j, double& out, bool& clamped) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // Written as a negated comparison so that NaN counts as out of bounds as well; the next line
    // then turns it into 0.
    clamped = !(v >= 0) || v > GameStats::MaxSeconds;
    out = std::clamp(v >= 0 ? v : 0.0, 0.0, GameStats::MaxSeconds);
    return true;
}

// Sums in 64 bits so that the addition cannot overflow before the clamp: 2147483647 + 1 stays at
// 2147483647. The second operand may be negative, and the result then stops at 0.
int AddCounts(int a, int64_t b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, 0, GameStats::MaxCount));
}

double AddSeconds(double a, double b) {
    return std::clamp(a + b, 0.0, GameStats::MaxSeconds);
}

/// The days of both lists, in date order; a day both played keeps the score counted first (the
/// file's), the better best and the larger count of games.
std::vector<DailyDay> MergedDaily(const std::vector<DailyDay>& disk,
                                  const std::vector<DailyDay>& mine) {
    // Walks both lists side by side, which needs each to be in ascending order without repeated
    // days. The end of a list is tested before its element is read. Days 1 and 3 merged with days
    // 2 and 3 give 1, 2, 3.
    std::vector<DailyDay> out;
    size_t i = 0, k = 0;
    while (i < disk.size() || k < mine.size()) {
        if (k == mine.size() ||
            (i < disk.size() && disk[i].Date.DaysSinceEpoch() < mine[k].Date.DaysSinceEpoch())) {
            out.push_back(disk[i++]);
        } else if (i == disk.size() ||
                   mine[k].Date.DaysSinceEpoch() < disk[i].Date.DaysSinceEpoch()) {
            out.push_back(mine[k++]);
        } else {
            // The larger count is taken, not the sum, because this record started from the file
            // and already holds the games it read there: 2 in the file and 3 here give 3. The best
            // cannot drop below the score, since both start from the file's entry.
            DailyDay day = disk[i++];
            day.Best = std::max(day.Best, mine[k].Best);
            day.Games = std::max(day.Games, mine[k++].Games);
            out.push_back(day);
        }
    }
    return out;
}

// Stops at the first bad entry and may leave the earlier ones in the output, so the caller must
// discard the list on false. The output has to be empty at the start, as the order check looks at
// its last element.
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
        // Unlike the top-level counts, a daily value beyond the bounds is refused, not clamped.
        // The key is looked up before it is indexed, because indexing a const JSON object with a
        // missing key is undefined.
        for (auto [name, value] : {std::pair<const char*, int*>{"score", &day.Score},
                                   {"best", &day.Best},
                                   {"games", &day.Games}})
            if (bool beyond = false;
                !e.contains(name) || !ReadMember(e[name], *value, beyond) || beyond) {
                problem = at + "." + name + " is not a number of 0 or more";
                return false;
            }
        // AddDailyGame creates an entry with one game and a best equal to the score, and the best
        // only rises after that, so an entry breaking this was not produced by it.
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
    // The visitor takes a non-const record so that reading can share it, hence the copy in this
    // const method.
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

bool GameStats::FromJson(const std::string& text, GameStats& out, std::string& problem,
                         std::string* clamped) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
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
        // The visit cannot be cut short, so after a failure the remaining members are skipped here
        // and the problem keeps naming the first bad one.
        if (!ok || !j.contains(name)) return;
        bool beyond = false;
        if (!ReadMember(j[name], value, beyond)) {
            problem = std::string(name) + " is not a number";
            ok = false;
        } else if (beyond && clamped) {
            *clamped += std::string(clamped->empty() ? "" : ", ") + name;
        }
    });
    if (ok && j.contains("daily")) ok = ReadDaily(j["daily"], read.Daily, problem);
    if (ok) out = read;
    return ok;
}

GameStats GameStats::LoadFile(bool& found) {
    GameStats stats;
    const std::string path = FilePath();
    found = false;
    try {
        if (!Storage::Exists(path)) return stats;
        found = true;
        const std::string text = Storage::ReadAllText(path);
        std::string problem, clamped;
        if (GameStats::FromJson(text, stats, problem, &clamped)) {
            if (!clamped.empty())
                Log::Warning(path + ": " + clamped + " beyond the bounds of the stats, read as " +
                             "the nearest bound");
            return stats;
        }
        stats = GameStats();
        try {
            // The copy must be on disk before the record is allowed to replace the file. If
            // writing it throws, the flag stays unset and the inner handler blocks saving instead.
            const std::string kept = Storage::WriteKeptCopy(CorruptCopyPath(), text);
            stats._replaceFile = true;
            Log::Warning(path + ": unreadable stats (" + problem +
                         "); starting with empty stats (the old content is kept in " + kept + ")");
        } catch (const std::exception& e) {
            stats._writable = false;
            Log::Warning(path + ": unreadable stats (" + problem + ") and no copy could be kept (" +
                         e.what() + "); the file is left as it is and not saved over");
        }
        found = false;  // kept aside: nothing of it counts any more
    } catch (const std::exception& e) {
        stats._writable = false;
        Log::Warning(std::string("stats: ") + e.what() + "; the stats are not saved in this run");
    }
    return stats;
}

namespace {

/// A record whose last save failed, with its folder: it outlives the scene (a restart reloads
/// it), so the games it holds are written once saving works again.
struct Unsaved {
    // Load compares this with the current data folder, so a record is not handed out after the
    // folder has changed.
    std::string folder;
    std::optional<GameStats> stats;
};

Unsaved& TheUnsaved() {
    static Unsaved unsaved;
    return unsaved;
}

}  // namespace

GameStats GameStats::Load() {
    Unsaved& unsaved = TheUnsaved();
    // The returned copy keeps its old snapshot, so the next Save still sees the unwritten games as
    // new. Taking a fresh snapshot here would make their difference zero and lose them from the
    // totals.
    if (unsaved.stats && unsaved.folder == Storage::PersistentDataPath()) return *unsaved.stats;
    bool found = false;
    GameStats stats = LoadFile(found);
    stats._saved = {stats.GamesPlayed, stats.TotalRows, stats.TimePlayed};
    return stats;
}

void GameStats::Save() {
    if (!_writable) return;
    // Another copy of the game may have saved games since this record was read: they are
    // added to this one's, not written over.
    GameStats merged = *this;
    if (!_replaceFile && Storage::Exists(FilePath())) {
        bool found = false;
        const GameStats disk = LoadFile(found);
        // The file could be neither read nor copied aside, so writing now would destroy its
        // content.
        if (!disk._writable) return;
        if (found) {
            // Only the games since the snapshot are added: loaded at 10, now 12, while the file
            // has moved on to 11, gives 11 + (12 - 10) = 13. The difference is taken in 64 bits.
            merged.GamesPlayed =
                AddCounts(disk.GamesPlayed, int64_t(GamesPlayed) - _saved.GamesPlayed);
            merged.TotalRows = AddCounts(disk.TotalRows, int64_t(TotalRows) - _saved.TotalRows);
            merged.TimePlayed = AddSeconds(disk.TimePlayed, TimePlayed - _saved.TimePlayed);
            merged.BestMissions = std::max(BestMissions, disk.BestMissions);
            merged.BestCombo = std::max(BestCombo, disk.BestCombo);
            merged.BestRows = std::max(BestRows, disk.BestRows);
            merged.BestCombos = std::max(BestCombos, disk.BestCombos);
            merged.BestTurns = std::max(BestTurns, disk.BestTurns);
            merged.BestSeconds = std::max(BestSeconds, disk.BestSeconds);
            merged.Daily = MergedDaily(disk.Daily, Daily);
        }
    }
    try {
        Storage::WriteAllText(FilePath(), merged.ToJson());
    } catch (const std::exception& e) {
        Log::Warning(std::string("stats: not saved: ") + e.what());
        // This record is kept, not the merged one, because the snapshot belongs to it. With the
        // numbers above, a kept 13 against a snapshot of 10 would add 3 to the file's 11 and count
        // a game twice.
        TheUnsaved() = {Storage::PersistentDataPath(), *this};
        return;
    }
    *this = merged;
    // The file now holds readable content, so the next save has to merge with it again.
    _replaceFile = false;
    _saved = {GamesPlayed, TotalRows, TimePlayed};
    // Until the slot is emptied, Load keeps returning the record in it and does not look at the
    // file.
    TheUnsaved().stats.reset();
}

void GameStats::AddTime(double seconds) {
    TimePlayed = AddSeconds(TimePlayed, seconds);
}

// For callers that have not added rows during play; after AddRows calls, use CountFinishedGame, or
// the rows are counted twice.
void GameStats::AddGame(const GameResult& game) {
    AddRows(game.Rows);
    CountFinishedGame(game);
}

void GameStats::AddRows(int rows) {
    TotalRows = AddCounts(TotalRows, rows);
}

void GameStats::CountFinishedGame(const GameResult& game) {
    GamesPlayed = AddCounts(GamesPlayed, 1);
    BestMissions = std::max(BestMissions, game.Missions);
    BestCombo = std::max(BestCombo, game.BestCombo);
    BestRows = std::max(BestRows, game.Rows);
    BestCombos = std::max(BestCombos, game.Combos);
    BestTurns = std::max(BestTurns, game.Turns);
    BestSeconds = std::max(BestSeconds, game.Seconds);
    BestScore = std::max(BestScore, game.Score);
}

}  // namespace upshot

namespace upshot {

DailyOutcome GameStats::AddDailyGame(CalendarDate day, int score) {
    // A negative score is stored as 0, because ReadDaily would refuse the whole file over it.
    score = std::max(score, 0);
    auto at =
        std::lower_bound(Daily.begin(), Daily.end(), day, [](const DailyDay& d, CalendarDate x) {
            return d.Date.DaysSinceEpoch() < x.DaysSinceEpoch();
        });
    // The search gives the first entry not before the day, which may be the end or a later day.
    // Games of 300 and then 500 leave score 300, best 500 and two games.
    if (at != Daily.end() && at->Date == day) {
        at->Best = std::max(at->Best, score);
        ++at->Games;
        return DailyOutcome::Practice;
    }
    // Inserting at the found position keeps the date order even when the day is older than the
    // last entry.
    Daily.insert(at, DailyDay{day, score, score, 1});
    return DailyOutcome::Counted;
}

// The pointer leads into the list, so it must not be kept across AddDailyGame or Save, which can
// move or replace the entries.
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
        // Before anything is counted, an entry for yesterday may start the streak in place of
        // today. With today as day 100, entries 97, 98 and 99 give 3, while an entry for 98 alone
        // gives 0.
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
        // The first entry has no predecessor and starts a run of 1. Days 5, 6, 7 and 10 give runs
        // of 1, 2, 3 and 1, so the result is 3; an empty list gives 0.
        const bool next =
            i > 0 && Daily[i].Date.DaysSinceEpoch() == Daily[i - 1].Date.DaysSinceEpoch() + 1;
        run = next ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace upshot
