#pragma once
/// Records every game as it is played and keeps the replays in the save folder's `replays/`:
/// the last kKeptGames games (`game-NNNNNN.json`, numbered in order) and the best daily game of
/// each day (`daily-YYYY-MM-DD.json`). A game is saved when it ends, and when its scene goes
/// (a restart, the app's end) with turns played. Every write is atomic; a failed write is
/// logged as a warning and the game goes on.

#include <functional>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "platform/Behaviour.h"
#include "platform/Ids.h"

namespace upshot {

class ReplayRecorder final : public Cloneable<ReplayRecorder, Behaviour> {
public:
    /// Games kept besides the best daily ones.
    static constexpr int kKeptGames = 20;

    /// SceneData::RulesHash of the data being played.
    std::string DataHash;

    /// `replays` in the persistent data folder.
    static std::string Folder();
    /// Saves a finished (or cut short) game: a numbered file, the oldest beyond kKeptGames
    /// removed, and the day's best for a daily game with a higher score than the one kept.
    /// `resumed`: the game was taken up after the app ended in its middle, which saved it as
    /// far as it went; the newest file, when it is that game cut short, is replaced.
    static void Save(const Replay& replay, bool resumed = false);
    /// Called with every finished game after it is saved (the desktop's leaderboard client sends
    /// the daily ones); empty for none.
    inline static std::function<void(const Replay&)> OnFinished;
    /// The replay of the game in progress (or last ended), as it would be saved now.
    const Replay* Current() const { return _started ? &_replay : nullptr; }
    /// Stops recording this scene's games: something other than drawings changed the board
    /// (a script's `board`), so no replay could give its game back.
    void Abandon() {
        _started = false;
        _pending = false;
    }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnGameEnded();
    void Follow();

    Replay _replay;  ///< the board's turns so far, with the game in progress's start and tally
    bool _started = false;
    bool _pending = false;  ///< the game in progress has turns not yet saved
    /// The first turn of the game the scene took up from the save folder (-1: none).
    int _resumedFirstTurn = -1;
    ObjectId _followed;
};

}  // namespace upshot
