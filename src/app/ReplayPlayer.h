#pragma once
/// Plays a replay's drawings into a game session the way the player drew them: when the game is
/// idle it presses over the first cell, moves over each further cell and releases, a frame
/// each, and checks that the game took the drawing as a turn. It feeds input only; whoever
/// drives the session steps it (headless: ReplayPlayer::PlayToEnd; a viewer: once per frame,
/// as fast as it likes), so the same component serves a headless check and a watched replay.
/// The input goes to the board's pointer (Engine::BoardInputEvents), which a viewer keeps apart
/// from the player's.

#include <cstdint>
#include <optional>

#include "app/GameSession.h"
#include "app/Replay.h"
#include "game/GameManager.h"

namespace upshot {

class ReplayPlayer {
public:
    /// Most game time the game may stay busy before a turn, in seconds.
    static constexpr double kBusyLimit = 120.0;

    /// Sets the session options that make the session's first game the replay's: its mode and
    /// seed, its tutorial.
    static void Prepare(GameSessionOptions& options, const Replay& replay);

    /// `session` must have been made with Prepare's options and started.
    ReplayPlayer(GameSession& session, const Replay& replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    /// Gives this frame's input; call it once before each step of the session. Throws
    /// ReplayError (RefusedDrawing) when the game did not take a drawing, std::runtime_error
    /// when the game stayed busy for kBusyLimit.
    void Update();
    /// Every drawing was taken and the game is idle again (or over).
    bool Done() const { return _done; }
    /// Drawings taken so far.
    int TurnsPlayed() const { return _turn; }
    /// The drawing being drawn or next to be drawn (its index into the replay's turns), and how
    /// many of its cells the pointer has covered: what a viewer's hand shows.
    int CurrentTurn() const { return _turn; }
    int CellsDrawn() const { return _cell; }
    /// The replayed game's result: the recorded game's end, or where it stands now.
    ReplayResult Result() const;

    /// Steps the session until Done (throws as Update does); returns Result().
    ReplayResult PlayToEnd();

private:
    enum class Phase { WaitIdle, Drawing, Check };
    void StartDrawing();

    GameSession& _session;
    const Replay& _replay;
    Phase _phase = Phase::WaitIdle;
    int _turn = 0;
    int _cell = 0;
    int _quiet = 0;
    double _busySince = 0;
    bool _done = false;
    std::optional<ReplayResult> _ended;  ///< the recorded game's result once it ended
    ObjectId _followed;
};

/// The rules' tally of a game as a replay result.
ReplayResult ToReplayResult(const GameTally& tally);

}  // namespace upshot
