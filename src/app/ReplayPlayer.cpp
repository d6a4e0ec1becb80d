#include "app/ReplayPlayer.h"

#include <cstdlib>

#include "game/GameManager.h"
#include "ui/GameMenuController.h"

namespace upshot {

namespace {
constexpr int kEndTag = 0x5e91a7;

std::string CellsText(const std::vector<Int2>& cells) {
    std::string text;
    for (Int2 c : cells)
        text += (text.empty() ? "" : " ") + std::to_string(c.x) + "," + std::to_string(c.y);
    return text;
}
}  // namespace

ReplayResult ToReplayResult(const GameTally& t) {
    return {t.Score, t.Turns, t.Rows, t.Combos, t.Missions, t.Lost};
}

void ReplayPlayer::Prepare(GameSessionOptions& options, const Replay& replay) {
    options.seed = replay.Mode.Seed;
    options.mode = replay.Mode;
    options.tutorial = replay.Tutorial;
}

ReplayPlayer::ReplayPlayer(GameSession& session, const Replay& replay)
    : _session(session), _replay(replay) {
    GameManager& gm = _session.gm();
    _followed = gm.GetGameObject().Id();
    gm.OnGameEndedEvent.Add(this, kEndTag, [this]() {
        const GameManager& m = _session.gm();
        if (m.LastGameFirstTurn() == _replay.FirstTurn && !_ended)
            _ended = ToReplayResult(m.LastGame());
    });
    _busySince = _session.engine().Time().GameTime;
}

ReplayPlayer::~ReplayPlayer() {
    if (GameObject* go = _session.engine().Resolve(_followed))
        if (GameManager* gm = go->GetComponent<GameManager>())
            gm->OnGameEndedEvent.Remove(this, kEndTag);
}

ReplayResult ReplayPlayer::Result() const {
    if (_ended) return *_ended;
    const GameManager& gm = _session.gm();
    // A game cut short (the player quit or restarted): where it stood.
    if (gm.CurrentGameFirstTurn() == _replay.FirstTurn) return ToReplayResult(gm.CurrentGame());
    return {};
}

void ReplayPlayer::StartDrawing() {
    const std::vector<Int2>& cells = _replay.Turns[size_t(_turn)];
    GameManager& gm = _session.gm();
    if (gm.GameOver())
        throw ReplayError(ReplayErrorKind::RefusedDrawing,
                          "turn " + std::to_string(_turn + 1) + ": the game had already ended");
    const Int2 size = gm.Configuration->GridSize;
    for (Int2 c : cells)
        if (c.x >= size.x || c.y >= size.y)
            throw ReplayError(ReplayErrorKind::RefusedDrawing, "turn " + std::to_string(_turn + 1) +
                                                                   ": cell " + CellsText({c}) +
                                                                   " is outside the board");
    // A finger's drawing is connected in its own order: each cell touches an earlier one. Any
    // other list would be drawn as the cells the pointer crosses between them, a different
    // drawing from the one recorded, so the game's refusal is told here.
    for (size_t i = 1; i < cells.size(); ++i) {
        bool touches = false, repeated = false;
        for (size_t j = 0; j < i; ++j) {
            const int d = std::abs(cells[i].x - cells[j].x) + std::abs(cells[i].y - cells[j].y);
            repeated = repeated || d == 0;
            touches = touches || d == 1;
        }
        if (repeated || !touches)
            throw ReplayError(ReplayErrorKind::RefusedDrawing,
                              "turn " + std::to_string(_turn + 1) +
                                  ": the game refused the drawing " + CellsText(cells));
    }
    _session.engine().BoardInputEvents().PointerDown(_session.CellToScreen(cells[0]));
    _cell = 1;
    _phase = Phase::Drawing;
}

void ReplayPlayer::Update() {
    if (_done) return;
    switch (_phase) {
        case Phase::WaitIdle: {
            const double now = _session.engine().Time().GameTime;
            if (_session.Busy()) {
                _quiet = 0;
                if (now - _busySince > kBusyLimit)
                    throw std::runtime_error("the game was still busy after 120 s of game time");
                return;
            }
            if (++_quiet < 2) return;
            _quiet = 0;
            _busySince = now;
            if (_turn >= int(_replay.Turns.size())) {
                _done = true;
                return;
            }
            // After a loss the summary waits for its control; the player went on from it.
            if (GameMenuController* menus = _session.Menus();
                menus && menus->OpenPanel() == PanelNameID::GameoverLose)
                menus->Continue();
            StartDrawing();
            return;
        }
        case Phase::Drawing: {
            const std::vector<Int2>& cells = _replay.Turns[size_t(_turn)];
            if (_cell < int(cells.size())) {
                // A branch goes back over the drawn cells within the frame, as the recorded
                // player's finger did (the drawing takes every cell the pointer crosses).
                const std::vector<Int2> drawn(cells.begin(), cells.begin() + _cell);
                for (Int2 back : GameSession::RouteOverDrawn(drawn, cells[size_t(_cell - 1)],
                                                             cells[size_t(_cell)]))
                    _session.engine().BoardInputEvents().PointerMove(_session.CellToScreen(back));
                _session.engine().BoardInputEvents().PointerMove(
                    _session.CellToScreen(cells[size_t(_cell)]));
                ++_cell;
            } else {
                _session.engine().BoardInputEvents().PointerUp(
                    _session.engine().BoardInput().PointerPosition);
                _phase = Phase::Check;
            }
            return;
        }
        case Phase::Check: {
            // The release frame has run: a drawing the game took is a turn by now.
            if (_session.gm().TurnsInScene() != _turn + 1)
                throw ReplayError(ReplayErrorKind::RefusedDrawing,
                                  "turn " + std::to_string(_turn + 1) +
                                      ": the game refused the drawing " +
                                      CellsText(_replay.Turns[size_t(_turn)]));
            ++_turn;
            _cell = 0;
            _phase = Phase::WaitIdle;
            _busySince = _session.engine().Time().GameTime;
            return;
        }
    }
}

ReplayResult ReplayPlayer::PlayToEnd() {
    while (true) {
        Update();
        if (_done) break;
        _session.Step();
    }
    return Result();
}

}  // namespace upshot
