#include "app/ReplayRecorder.h"

#include <algorithm>
#include <cstdio>

#include "app/ReplayPlayer.h"
#include "app/Version.h"
#include "game/GameManager.h"
#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

enum Tag { kTurnTag = 1, kEndTag, kRebuiltTag };

bool IsNumberedGame(const std::string& name) {
    return name.size() == 16 && name.compare(0, 5, "game-") == 0 &&
           name.compare(11, 5, ".json") == 0 && name.find_first_not_of("0123456789", 5) == 11;
}

/// Whether `kept` is `replay` cut short: the same game (mode, data, start) left before it ended
/// with the drawings it has so far. A game resumed after the app ended is that game going on.
bool IsEarlierCut(const std::string& path, const Replay& replay) {
    try {
        const Replay r = Replay::Parse(Storage::ReadAllText(path));
        return !r.Result.Lost && r.Mode.Kind == replay.Mode.Kind &&
               r.Mode.Seed == replay.Mode.Seed && r.Mode.Date == replay.Mode.Date &&
               r.DataHash == replay.DataHash && r.GameVersion == replay.GameVersion &&
               r.Tutorial == replay.Tutorial && r.FirstTurn == replay.FirstTurn &&
               r.Turns.size() <= replay.Turns.size() &&
               std::equal(r.Turns.begin(), r.Turns.end(), replay.Turns.begin());
    } catch (const std::exception&) {
        return false;  // not readable: not that game
    }
}

}  // namespace

std::string ReplayRecorder::Folder() {
    return Storage::Join(Storage::PersistentDataPath(), "replays");
}

void ReplayRecorder::Save(const Replay& replay, bool resumed) {
    const std::string folder = Folder();
    // A board played for more turns than a replay may hold could not be read back: none is
    // written rather than one that would be refused.
    if (replay.Turns.size() > size_t(Replay::kMaxTurns)) {
        Log::Warning("the game's replay is not saved: its board has more than " +
                     std::to_string(Replay::kMaxTurns) + " turns");
        return;
    }
    try {
        std::vector<std::string> games;
        for (const std::string& name : Storage::ListFiles(folder))
            if (IsNumberedGame(name)) games.push_back(name);
        const long next = games.empty() ? 1 : std::stol(games.back().substr(5, 6)) + 1;
        char name[32];
        std::snprintf(name, sizeof name, "game-%06ld.json", next % 1000000);
        const std::string text = replay.ToJson() + "\n";
        // The app's end kept the game as far as it went; resumed, it is saved over that copy,
        // so the folder holds the game once, whole.
        if (resumed && !games.empty() &&
            IsEarlierCut(Storage::Join(folder, games.back()), replay)) {
            Storage::WriteAllText(Storage::Join(folder, games.back()), text);
        } else {
            Storage::WriteAllText(Storage::Join(folder, name), text);
            games.push_back(name);
        }
        // The folder stays bounded: the oldest numbered games go first.
        for (size_t i = 0; i + kKeptGames < games.size(); ++i)
            Storage::Delete(Storage::Join(folder, games[i]));

        if (!replay.Mode.IsDaily()) return;
        const std::string best =
            Storage::Join(folder, "daily-" + replay.Mode.Date.ToString() + ".json");
        if (Storage::Exists(best)) {
            const std::string kept = Storage::ReadAllText(best);
            try {
                if (Replay::Parse(kept).Result.Score >= replay.Result.Score) return;
            } catch (const ReplayError& e) {
                // An unreadable best is kept aside before it is replaced, never just lost.
                Storage::WriteKeptCopy(best + ".corrupt", kept);
                Log::Warning("replay " + best + " was unreadable (" + e.what() + "); kept aside");
            }
        }
        Storage::WriteAllText(best, text);
    } catch (const std::exception& e) {
        Log::Warning(std::string("could not save the game's replay: ") + e.what());
    }
}

void ReplayRecorder::Start() {
    Follow();
}

void ReplayRecorder::Follow() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    _followed = gm->GetGameObject().Id();
    _replay = Replay();
    _replay.GameVersion = Version();
    _replay.DataHash = DataHash;
    _replay.Mode = gm->Mode();
    _replay.Tutorial = gm->IsTutorial();
    // Turns taken before this behaviour started (none in a real scene) are not known.
    _replay.FirstTurn = gm->CurrentGameFirstTurn();
    _started = true;
    gm->TurnTakenEvent.Add(this, kTurnTag, [this](const std::vector<Int2>& cells) {
        if (!_started) return;
        _replay.Turns.push_back(cells);
        _pending = true;
    });
    gm->OnGameEndedEvent.Add(this, kEndTag, [this]() { OnGameEnded(); });
    // A board being rebuilt is a game taken up: it goes on from where the rebuild leaves it.
    if (GameManager::Rebuilding())
        gm->RebuiltEvent.Add(this, kRebuiltTag, [this]() {
            if (const GameManager* m = GameManager::Instance())
                _resumedFirstTurn = m->CurrentGameFirstTurn();
        });
}

void ReplayRecorder::OnGameEnded() {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !_started) return;
    if (GameManager::Rebuilding()) {
        // A game that ended before the rebuilt board was left was saved when it ended.
        _pending = false;
        _replay.FirstTurn = gm->CurrentGameFirstTurn();
        return;
    }
    Replay finished = _replay;
    finished.FirstTurn = gm->LastGameFirstTurn();
    finished.Result = ToReplayResult(gm->LastGame());
    Save(finished, finished.FirstTurn == _resumedFirstTurn);
    _pending = false;
    _replay.FirstTurn = gm->CurrentGameFirstTurn();
    if (OnFinished) OnFinished(finished);
}

void ReplayRecorder::Update() {
    // The tally of the game in progress, for a save when the scene goes mid-game.
    if (const GameManager* gm = GameManager::Instance(); gm && _started)
        _replay.Result = ToReplayResult(gm->CurrentGame());
}

void ReplayRecorder::OnDestroy() {
    if (GameObject* go = ResolveObject(_followed))
        if (GameManager* gm = go->GetComponent<GameManager>()) {
            // A restart or the app's end cuts the game short: it is kept as far as it went.
            _replay.Result = ToReplayResult(gm->CurrentGame());
            gm->TurnTakenEvent.Remove(this, kTurnTag);
            gm->OnGameEndedEvent.Remove(this, kEndTag);
            gm->RebuiltEvent.Remove(this, kRebuiltTag);
        }
    // A rebuild cut off is no game of its own.
    if (_pending && _replay.Result.Turns > 0 && !GameManager::Rebuilding())
        Save(_replay, _replay.FirstTurn == _resumedFirstTurn);
    _pending = false;
}

}  // namespace upshot
