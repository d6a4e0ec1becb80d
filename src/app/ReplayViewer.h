#pragma once
/// Plays a recorded game back for the player to watch, in the window or the page: the drawings
/// are drawn cell by cell at a finger's pace (the recording hand shows them), with pause and
/// 1x, 2x, 4x, and the game's summary at the end, whose "Play this board" starts a fresh game
/// of the same board. The board takes only the replay's pointer (the player's reaches the
/// controls but never draws), and nothing of the watched game is counted or saved as the
/// player's. A faster speed runs more frames of the usual length, so it plays the same game.

#include <memory>
#include <optional>
#include <string>

#include "app/Replay.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Ids.h"

namespace upshot {

class GameMenuController;
class GameSession;
class ReplayPlayer;
enum class WatchControl;

class ReplayViewer final : public Cloneable<ReplayViewer, Behaviour> {
public:
    /// Seconds of game time from one cell of a drawing to the next at 1x.
    static constexpr double kCellSeconds = 0.14;
    /// Seconds of game time the board rests before the next drawing begins at 1x.
    static constexpr double kRestSeconds = 0.35;

    /// Makes the next game scene of `session` (its start, or the reload a restart asks for) a
    /// watched replay of `replay`, which must be playable (Replay::CheckPlayable).
    static void WatchNext(GameSession& session, Replay replay);
    /// Restarts the running game into a watched replay of `replay` (the page's viewer); the
    /// game being played is saved as when it is left.
    static void WatchNow(GameSession& session, Replay replay);
    /// WatchNow once the player says so when their own game with progress is on the board
    /// (the page's leaderboard row or a link opened in a running page): a panel asks first,
    /// and a no keeps the game as it was. Without such a game it watches at once.
    static void AskToWatch(GameSession& session, Replay replay);
    /// True when WatchNext made the next scene of `session` a watched replay.
    static bool WatchPending(const GameSession& session);
    /// Adds the viewer to the scene being built when WatchNext asked for one (the game scene's
    /// builder calls it last).
    static void AddToScene(Engine& engine);
    /// The viewer of the engine's scene, or null when no replay is watched.
    static ReplayViewer* Of(Engine& engine);

    /// 1, 2 or 4 (other values are taken as the nearest of them below).
    void SetSpeed(int speed);
    int Speed() const { return _speed; }
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }
    /// Every drawing has been played (or the replay failed) and the summary is shown.
    bool Done() const { return _done; }
    /// Why the replay could not be played to its end ("" when it could).
    const std::string& Problem() const { return _problem; }
    const Replay& Watched() const { return *_replay; }
    /// The result of the last game of the drawings (the recorded game): how it ended, or how it
    /// stands while it is played.
    ReplayResult Result() const;
    /// Replay::ResultLine of Result(): what `upshot --headless --replay` prints for the file.
    std::string ResultLine() const;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Control(WatchControl control);
    void Finish(const std::string& problem);
    void Tell();

    GameSession* _session = nullptr;  ///< outlives every scene it builds
    std::shared_ptr<const Replay> _replay;
    std::shared_ptr<ReplayPlayer> _player;
    Handle<GameMenuController> _menus;
    ObjectId _followed;
    int _speed = 1;
    bool _paused = false;
    bool _done = false;
    std::string _problem;
    double _nextMoveAt = 0;
    std::optional<double> _restingSince;
    /// The last game that ended, and the turn count of the scene when it did.
    std::optional<ReplayResult> _ended;
    int _endedAtTurn = -1;
};

}  // namespace upshot
