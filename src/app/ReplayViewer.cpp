/*
 * Turns a replay into a watched game: a request is left in s_pending, the next scene's builder
 * picks it up in AddToScene, and Start hooks the viewer to the game and the menus. Update then
 * paces a ReplayPlayer, one cell at a time, until it is done or throws, and Finish shows the
 * summary. Time scale and steps per frame belong to the whole engine, so OnDestroy and Finish put
 * them back. Tell copies the state to the menus after each change.
 */
#include "app/ReplayViewer.h"

#include <stdexcept>

#include "app/GameSession.h"
#include "app/ReplayPlayer.h"
#include "effects/UA_Hand.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/GameMenuController.h"

namespace upshot {

namespace {

// Each tag goes with `this` to both Add and Remove, so a handler must be removed with the tag it
// was added with.
constexpr int kEndTag = 0x7e5a11;
constexpr int kControlTag = 0x7e5a12;

/// The replay the next scene of a session watches.
struct PendingWatch {
    GameSession* session = nullptr;
    std::shared_ptr<const Replay> replay;
};
// One slot for the whole process: a second request before the next scene replaces the first.
std::optional<PendingWatch> s_pending;

}  // namespace

void ReplayViewer::WatchNext(GameSession& session, Replay replay) {
    // Mode and Tutorial are read here, before the replay is moved into the request below.
    GameManager::SetNextGame(replay.Mode, replay.Tutorial);
    GameManager::WatchNextGame();
    s_pending = PendingWatch{&session, std::make_shared<const Replay>(std::move(replay))};
}

void ReplayViewer::WatchNow(GameSession& session, Replay replay) {
    WatchNext(session, std::move(replay));
    session.gm().Restart();
}

void ReplayViewer::AskToWatch(GameSession& session, Replay replay) {
    GameMenuController* menus = session.Menus();
    if (!menus || !menus->OwnGameAtStake()) {
        WatchNow(session, std::move(replay));
        return;
    }
    // Shared, so the callback can be copied without copying the replay; the yes then moves it out.
    auto watched = std::make_shared<Replay>(std::move(replay));
    GameSession* owner = &session;  // outlives every scene, so every panel that asks
    menus->AskFirst(PanelNameID::ConfirmWatch,
                    [owner, watched] { WatchNow(*owner, std::move(*watched)); });
}

bool ReplayViewer::WatchPending(const GameSession& session) {
    return s_pending && s_pending->session == &session;
}

void ReplayViewer::AddToScene(Engine& engine) {
    const GameManager* gm = GameManager::Instance();
    // Each early return leaves the request in place, so a scene built by another session's engine
    // does not use it up.
    if (!s_pending || !gm || !gm->Watched() || &s_pending->session->engine() != &engine) return;
    auto& viewer = engine.CreateObject("ReplayViewer").AddComponent<ReplayViewer>();
    // Start dereferences both, so they must be set before it runs.
    viewer._session = s_pending->session;
    viewer._replay = s_pending->replay;
    s_pending.reset();
}

ReplayViewer* ReplayViewer::Of(Engine& engine) {
    return engine.FindComponent<ReplayViewer>([](const ReplayViewer&) { return true; });
}

void ReplayViewer::Start() {
    Engine& engine = GetGameObject().GetEngine();
    // The player's pointer keeps working the controls; only the recording draws.
    engine.SetBoardInputSeparate(true);
    GameManager& gm = _session->gm();
    // The id is kept rather than a pointer, because OnDestroy may run when the game manager is
    // already gone.
    _followed = gm.GetGameObject().Id();
    gm.OnGameEndedEvent.Add(this, kEndTag, [this]() {
        const GameManager& m = _session->gm();
        // The result is stored with the turn count at that moment, which lets Result() tell
        // whether another turn has been played since.
        _ended = ToReplayResult(m.LastGame());
        _endedAtTurn = m.TurnsInScene();
    });
    _player = std::make_shared<ReplayPlayer>(*_session, *_replay);
    if (GameMenuController* menus = _session->Menus()) {
        _menus = Handle<GameMenuController>(menus);
        menus->WatchTutorial = _replay->Tutorial;
        menus->WatchControlEvent.Add(this, kControlTag,
                                     [this](WatchControl control) { Control(control); });
    }
    if (auto* hand = engine.FindComponent<UA_Hand>([](const UA_Hand&) { return true; }))
        hand->Show(true);
    _nextMoveAt = engine.Time().GameTime;
    Tell();
}

void ReplayViewer::OnDestroy() {
    Engine& engine = GetGameObject().GetEngine();
    engine.SetBoardInputSeparate(false);
    engine.SetStepsPerFrame(1);
    if (GameMenuController* menus = _menus.Get()) {
        menus->WatchControlEvent.Remove(this, kControlTag);
        if (_paused && !menus->Paused()) engine.SetTimeScale(1);
    }
    if (GameObject* go = engine.Resolve(_followed))
        if (GameManager* gm = go->GetComponent<GameManager>())
            gm->OnGameEndedEvent.Remove(this, kEndTag);
    _player.reset();
}

void ReplayViewer::Control(WatchControl control) {
    switch (control) {
        case WatchControl::Pause:
            SetPaused(!_paused);
            break;
        case WatchControl::Speed1:
            SetSpeed(1);
            break;
        case WatchControl::Speed2:
            SetSpeed(2);
            break;
        case WatchControl::Speed4:
            SetSpeed(4);
            break;
        case WatchControl::BackToOwnGame:
            _session->ReturnToOwnGame();
            break;
    }
}

void ReplayViewer::SetSpeed(int speed) {
    // Rounds down to a known speed: 3 gives 2, 7 gives 4, and 0 gives 1.
    _speed = speed >= 4 ? 4 : speed >= 2 ? 2 : 1;
    GetGameObject().GetEngine().SetStepsPerFrame(_done ? 1 : _speed);
    Tell();
}

void ReplayViewer::SetPaused(bool paused) {
    // A finished replay cannot be paused, so the summary is not left in stopped time.
    if (_done) paused = false;
    _paused = paused;
    Engine& engine = GetGameObject().GetEngine();
    const GameMenuController* menus = _menus.Get();
    // The game's own pause (its panel) holds time as long as it is open.
    if (!menus || !menus->Paused()) engine.SetTimeScale(_paused ? 0.0f : 1.0f);
    Tell();
}

ReplayResult ReplayViewer::Result() const {
    const GameManager* gm = GameManager::Instance();
    const int turns = gm ? gm->TurnsInScene() : 0;
    // The last game of the drawings: one that ended with the last turn played so far, else the
    // game in progress.
    if (_ended && _endedAtTurn == turns) return *_ended;
    // If a game ended at turn 12, its result is returned while the count is 12; from turn 13 on
    // the new game's standing is.
    return gm ? ToReplayResult(gm->CurrentGame()) : ReplayResult();
}

std::string ReplayViewer::ResultLine() const {
    return Replay::ResultLine(_replay->Mode, Result());
}

void ReplayViewer::Finish(const std::string& problem) {
    // Set before Tell, which then writes the closing status, and before any later Update, which
    // returns at once.
    _done = true;
    _paused = false;
    _problem = problem;
    Engine& engine = GetGameObject().GetEngine();
    engine.SetStepsPerFrame(1);
    GameMenuController* menus = _menus.Get();
    if (!menus || !menus->Paused()) engine.SetTimeScale(1);
    if (!problem.empty()) {
        Log::Warning("replay: " + problem);
        GameMenuController::ShowNotice("This replay stops here: " + problem);
    }
    if (menus) menus->ShowWatchedSummary();
    Tell();
}

void ReplayViewer::Tell() {
    GameMenuController* menus = _menus.Get();
    if (!menus) return;
    const int total = int(_replay->Turns.size());
    // The turn being drawn is one past those played, held at the total: after 30 of 30 it stays
    // 30. An empty replay shows 0.
    const int turn = _player ? std::min(_player->TurnsPlayed() + 1, total) : 0;
    std::string status = "Replay  turn " + std::to_string(turn) + " of " + std::to_string(total);
    if (_done) status = "Replay over: " + std::to_string(total) + " turns";
    if (_paused) status += "  (paused)";
    menus->WatchStatus = status;
    menus->WatchPaused = _paused;
    menus->WatchSpeed = _speed;
}

void ReplayViewer::Update() {
    if (_done || !_player) return;
    Engine& engine = GetGameObject().GetEngine();
    GameMenuController* menus = _menus.Get();
    // While the game's pause panel is open, the replay waits with the game.
    if (menus && menus->Paused()) return;
    if (_paused) {
        // Stops time again if something else set it running while the replay's own pause holds.
        if (engine.Time().TimeScale != 0) engine.SetTimeScale(0);
        return;
    }
    const double now = engine.Time().GameTime;
    const bool drawing = _player->CellsDrawn() > 0;
    if (drawing) {
        // Cell by cell, at a finger's pace: the game waits for a drawing as long as it takes,
        // so the pace changes nothing of the game.
        if (now < _nextMoveAt) return;
        _nextMoveAt = now + kCellSeconds;
    } else if (!_session->Busy() && _player->TurnsPlayed() < int(_replay->Turns.size())) {
        // The board at rest a moment before the next drawing, the hand already over its first
        // cell.
        if (!_restingSince) {
            // The rest is timed from the first frame at which the board is idle, so a long
            // animation does not eat into it.
            _restingSince = now;
            const Int2 first = _replay->Turns[size_t(_player->TurnsPlayed())].front();
            engine.BoardInputEvents().PointerMove(_session->CellToScreen(first));
        }
        if (now - *_restingSince < kRestSeconds) return;
    }
    // The first cell is due in this frame; the second follows kCellSeconds later.
    if (!drawing) _nextMoveAt = now + kCellSeconds;
    try {
        const int before = _player->TurnsPlayed();
        _player->Update();
        // The rest ends only when the player really moved on. If it did nothing, the old start
        // stays and it is tried again next frame without a new wait.
        if (_player->TurnsPlayed() != before || _player->CellsDrawn() > 0) _restingSince.reset();
    } catch (const std::exception& e) {
        // A drawing the game refuses ends the viewing with a notice and the summary instead of
        // leaving the frame loop by an exception.
        Finish(e.what());
        return;
    }
    if (_player->Done()) {
        Finish("");
        return;
    }
    Tell();
}

}  // namespace upshot
