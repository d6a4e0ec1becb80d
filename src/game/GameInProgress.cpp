/*
 * Saves and restores an unfinished game as one JSON file: the result counters, and optionally the
 * board as a list of the drawings made. ToJson and FromJson are the two directions of the format,
 * and Save, Load and SetBoardAside wrap them with file access. The counters and the board are
 * judged separately, so a bad board costs the player the board but not the counters. Storage
 * failures that arrive as standard exceptions are logged and not passed on, and content about to
 * be given up is copied before the file is changed.
 */
#include "game/GameInProgress.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

using nlohmann::ordered_json;

/// The version this build writes; a file of a later one is not read (its meaning may differ).
constexpr int kVersion = 1;

// The one list of counter names, shared by writing and reading so that the two can't drift apart.
// A member of a new type also needs a ReadMember overload.
template <class Visit>
void ForEachMember(GameResult& r, Visit&& visit) {
    visit("missions", r.Missions);
    visit("rows", r.Rows);
    visit("combos", r.Combos);
    visit("bestCombo", r.BestCombo);
    visit("turns", r.Turns);
    visit("seconds", r.Seconds);
}

bool ReadMember(const ordered_json& j, int& out) {
    // The range is tested as long long before narrowing: 2147483647 is the largest int, and a
    // larger number would change its value in the cast.
    if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > 2147483647)
        return false;
    out = j.get<int>();
    return true;
}

bool ReadMember(const ordered_json& j, double& out) {
    // is_number takes whole numbers as well, so 90 and 90.5 both read as seconds.
    if (!j.is_number() || !(j.get<double>() >= 0) || j.get<double>() > 1e12) return false;
    out = j.get<double>();
    return true;
}

void WriteBoard(ordered_json& j, const GameInProgress::SavedBoard& b) {
    j["mode"] = b.Mode.Name();
    // The date is written for daily games alone, and ReadBoard asks for it in that mode alone.
    if (b.Mode.IsDaily()) j["date"] = b.Mode.Date.ToString();
    j["seed"] = b.Mode.Seed;
    j["tutorial"] = b.Tutorial;
    j["data"] = b.DataHash;
    j["gameVersion"] = b.GameVersion;
    // A drawing as its cells' coordinates in a row: x0, y0, x1, y1, ...
    ordered_json turns = ordered_json::array();
    for (const auto& cells : b.Turns) {
        ordered_json t = ordered_json::array();
        for (Int2 c : cells) {
            t.push_back(c.x);
            t.push_back(c.y);
        }
        turns.push_back(std::move(t));
    }
    j["turns"] = std::move(turns);
}

/// Reads the board; "" or the problem.
std::string ReadBoard(const ordered_json& j, GameInProgress::SavedBoard& out) {
    using SavedBoard = GameInProgress::SavedBoard;
    if (!j.is_object()) return "board is not an object";
    const auto text = [&](const char* key, std::string& value) {
        if (!j.contains(key) || !j[key].is_string()) return false;
        value = j[key].get<std::string>();
        return true;
    };
    // Filled step by step and moved to `out` at the very end, so a board that fails halfway leaves
    // `out` untouched.
    SavedBoard b;
    std::string mode, date;
    if (!text("mode", mode) || (mode != "free" && mode != "daily"))
        return "board.mode is neither \"free\" nor \"daily\"";
    // The limit is the largest 32-bit unsigned value, which keeps the cast below from wrapping.
    if (!j.contains("seed") || !j["seed"].is_number_integer() || j["seed"].get<long long>() < 0 ||
        j["seed"].get<long long>() > 4294967295LL)
        return "board.seed is not a seed";
    const uint32_t seed = uint32_t(j["seed"].get<long long>());
    if (mode == "daily") {
        const auto day = text("date", date) ? CalendarDate::Parse(date) : std::nullopt;
        if (!day) return "board.date is not a day written YYYY-MM-DD";
        b.Mode = GameMode::Daily(*day);
        b.Mode.Seed = seed;  // the app checks it against the date
    } else {
        b.Mode = GameMode::FreePlay(seed);
    }
    if (!j.contains("tutorial") || !j["tutorial"].is_boolean())
        return "board.tutorial is not true or false";
    b.Tutorial = j["tutorial"].get<bool>();
    if (!text("data", b.DataHash)) return "board.data is not a text";
    if (!text("gameVersion", b.GameVersion)) return "board.gameVersion is not a text";
    if (!j.contains("turns") || !j["turns"].is_array()) return "board.turns is not a list";
    const ordered_json& turns = j["turns"];
    if (turns.size() > size_t(SavedBoard::kMaxTurns))
        return "board.turns has more than " + std::to_string(SavedBoard::kMaxTurns) + " drawings";
    for (size_t i = 0; i < turns.size(); ++i) {
        const ordered_json& t = turns[i];
        const std::string where = "board.turns[" + std::to_string(i) + "]";
        // The even count lets the loop below read t[k + 1] without running off the end: [3, 0, 4,
        // 0] becomes the cells (3, 0) and (4, 0).
        if (!t.is_array() || t.empty() || t.size() % 2 != 0 ||
            t.size() > size_t(2 * SavedBoard::kMaxCells))
            return where + " is not a list of cells";
        std::vector<Int2> cells;
        for (size_t k = 0; k < t.size(); k += 2) {
            // A coarse range check: the size of the board isn't known here, so a cell that passes
            // may still lie outside it.
            if (!t[k].is_number_integer() || !t[k + 1].is_number_integer() ||
                t[k].get<long long>() < 0 || t[k].get<long long>() > 999 ||
                t[k + 1].get<long long>() < 0 || t[k + 1].get<long long>() > 999)
                return where + " has a cell out of range";
            cells.emplace_back(t[k].get<int>(), t[k + 1].get<int>());
        }
        b.Turns.push_back(std::move(cells));
    }
    out = std::move(b);
    return "";
}

}  // namespace

std::string GameInProgress::FilePath() {
    return Storage::Join(Storage::PersistentDataPath(), "game.json");
}

std::string GameInProgress::CorruptCopyPath() {
    return FilePath() + ".corrupt";
}

std::string GameInProgress::ToJson() const {
    ordered_json j;
    j["version"] = kVersion;
    ordered_json game = ordered_json::object();
    // ForEachMember takes a reference it may write through, so this const method visits a copy.
    GameResult copy = Result;
    ForEachMember(copy, [&](const char* name, auto& value) { game[name] = value; });
    j["game"] = game;
    // Older builds read the record and leave the board alone.
    if (Board) WriteBoard(j["board"], *Board);
    // Written only when true; a file without the key reads back as false.
    if (Rebuilding) j["rebuilding"] = true;
    return j.dump();
}

bool GameInProgress::FromJson(const std::string& text, GameInProgress& out, std::string& problem) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const ordered_json j = ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    if (!j.contains("version") || !j["version"].is_number_integer() ||
        j["version"].get<long long>() < 1 || j["version"].get<long long>() > kVersion) {
        problem = "version must be 1 to " + std::to_string(kVersion);
        return false;
    }
    if (!j.contains("game") || !j["game"].is_object()) {
        problem = "game must be an object";
        return false;
    }
    const ordered_json& game = j["game"];
    GameInProgress read;
    bool ok = true;
    ForEachMember(read.Result, [&](const char* name, auto& value) {
        // A missing counter keeps its default, whereas one that is present but invalid fails the
        // whole record. `ok` stops the visit from replacing the first problem with a later one.
        if (!ok || !game.contains(name)) return;
        if (!ReadMember(game[name], value)) {
            problem = std::string("game.") + name + " is not a number of 0 or more";
            ok = false;
        }
    });
    // The rows of the best combo are among the rows counted, so it can equal the total but not
    // exceed it.
    if (ok && read.Result.BestCombo > read.Result.Rows) {
        problem = "game.bestCombo is more than game.rows";
        ok = false;
    }
    if (!ok) return false;
    // Anything but a literal true counts as false. contains comes first because operator[] on a
    // const object needs the key to exist.
    read.Rebuilding = j.contains("rebuilding") && j["rebuilding"] == true;
    // A board that cannot be read loses the record nothing: it is read without it.
    if (j.contains("board")) {
        SavedBoard board;
        // The fault is kept in BoardProblem and FromJson still succeeds, so callers must look at
        // Board to learn whether there is one.
        read.BoardProblem = ReadBoard(j["board"], board);
        if (read.BoardProblem.empty()) read.Board = std::move(board);
    }
    out = read;
    return true;
}

std::optional<GameInProgress> GameInProgress::Load() {
    const std::string path = FilePath();
    try {
        if (!Storage::Exists(path)) return std::nullopt;
        const std::string text = Storage::ReadAllText(path);
        GameInProgress game;
        std::string problem;
        if (FromJson(text, game, problem)) return game;
        // An inner try of its own, so that a failed copy gets its own message. The copy comes
        // before Delete: if it throws, Delete is skipped and the file stays as the one record of
        // the game.
        try {
            const std::string kept = Storage::WriteKeptCopy(CorruptCopyPath(), text);
            Storage::Delete(path);
            Log::Warning(path + ": unreadable game in progress (" + problem +
                         "); a new game starts (the old content is kept in " + kept + ")");
        } catch (const std::exception& e) {
            Log::Warning(path + ": unreadable game in progress (" + problem +
                         ") and no copy could be kept (" + e.what() + "); the file is left alone");
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("game in progress: ") + e.what());
    }
    return std::nullopt;
}

void GameInProgress::Save() const {
    try {
        // A failed save is logged and play can go on; the caller isn't told.
        Storage::WriteAllText(FilePath(), ToJson());
    } catch (const std::exception& e) {
        Log::Warning(std::string("game in progress: not saved: ") + e.what());
    }
}

void GameInProgress::SetBoardAside(const std::string& why) {
    const std::string path = FilePath();
    try {
        const std::string text = Storage::ReadAllText(path);
        GameInProgress record;
        std::string problem;
        const bool readable = FromJson(text, record, problem);
        // The copy is taken from the text as read, board included, before the file is rewritten or
        // deleted. If it throws, neither happens.
        const std::string kept = Storage::WriteKeptCopy(CorruptCopyPath(), text);
        if (readable) {
            // The counters survive and the board goes. Rebuilding is cleared with it, as there is
            // nothing left to rebuild.
            record.Board.reset();
            record.Rebuilding = false;
            Storage::WriteAllText(path, record.ToJson());
        } else {
            Storage::Delete(path);
        }
        Log::Warning(path + ": the saved board cannot be rebuilt (" + why +
                     "); a fresh board starts (the file is kept in " + kept + ")");
    } catch (const std::exception& e) {
        Log::Warning(path + ": the saved board cannot be rebuilt (" + why +
                     ") and was not set aside (" + e.what() + ")");
    }
}

void GameInProgress::Clear() {
    try {
        Storage::Delete(FilePath());
    } catch (const std::exception& e) {
        Log::Warning(std::string("game in progress: not removed: ") + e.what());
    }
}

}  // namespace upshot
