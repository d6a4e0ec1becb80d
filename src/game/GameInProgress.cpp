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
    GameResult copy = Result;
    ForEachMember(copy, [&](const char* name, auto& value) { game[name] = value; });
    j["game"] = game;
    return j.dump();
}

bool GameInProgress::FromJson(const std::string& text, GameInProgress& out, std::string& problem) {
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
        if (!ok || !game.contains(name)) return;
        if (!ReadMember(game[name], value)) {
            problem = std::string("game.") + name + " is not a number of 0 or more";
            ok = false;
        }
    });
    if (ok && read.Result.BestCombo > read.Result.Rows) {
        problem = "game.bestCombo is more than game.rows";
        ok = false;
    }
    if (ok) out = read;
    return ok;
}

std::optional<GameInProgress> GameInProgress::Load() {
    const std::string path = FilePath();
    try {
        if (!Storage::Exists(path)) return std::nullopt;
        const std::string text = Storage::ReadAllText(path);
        GameInProgress game;
        std::string problem;
        if (FromJson(text, game, problem)) return game;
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
        Storage::WriteAllText(FilePath(), ToJson());
    } catch (const std::exception& e) {
        Log::Warning(std::string("game in progress: not saved: ") + e.what());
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
