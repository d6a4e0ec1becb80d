#include "app/GameSession.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/GameScene.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayViewer.h"
#include "app/Version.h"
#include "effects/CubeController.h"
#include "framework/config/GameplayConfiguration.h"
#include "framework/config/ResourceStore.h"
#include "game/GameInProgress.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/Camera.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "platform/physics/PhysicsWorld.h"
#include "ui/GameMenuController.h"

namespace upshot {

namespace {
// Tags of our handlers on the game manager's events (the owner is the session).
enum EventTag { kClearedLineTag = 1, kComboTag, kClearedAllTag, kDrawnFigureTag };
}  // namespace

GameSession::GameSession(GameSessionOptions options) : _options(std::move(options)) {
    // Load first: bad data must fail before anything global is touched.
    _data = _options.loaded ? _options.loaded
                            : std::make_shared<SceneData>(LoadSceneData(_options.data));
    if (_options.editData) _options.editData(*_data);
    if (!_options.saveDir.empty()) Storage::SetPersistentDataPath(_options.saveDir);
    // One writer per save folder: a copy started second plays on without saving (it says so on
    // screen) and takes over once the first has closed.
    Storage::ClaimPersistentDataPath();
    // The framework's settings records live under the shipped assets.
    if (!_options.data.shippedDir.empty()) ResourceStore::SetRoot(_options.data.shippedDir);
    ResourceStore::SetOverlay(_options.data.overlayDir);
    if (const GameplayConfiguration* gameplay = GameplayConfiguration::instance())
        Analytics::SetFileLimit(gameplay->analyticsFileMaxBytes);
    KeyValueStore::ResetInstance();
    if (_options.analytics) {
        Analytics::SetSink(std::move(_options.analytics));
        _analyticsReplaced = true;
    }
    if (_options.hz < 1) throw std::invalid_argument("a session needs at least one step a second");
    _frameTime = 1.0f / float(_options.hz);
    Random::InitState(_options.seed);
    EffectsRandom::InitState(EffectsRandom::SeedFor(_options.seed));
    // The first game plays the session's mode; its seed seeds the rules stream.
    GameManager::SetNextGame(_options.mode.value_or(GameMode::FreePlay(_options.seed)),
                             _options.tutorial);
    _engine = std::make_unique<Engine>();
    _physics = std::make_unique<PhysicsWorld>(*_engine);
    std::optional<GameSoundBank> sounds;
    if (_options.audio != AudioOutput::None) {
        _mixer = std::make_unique<Mixer>(_data->Audio.Mixer);
        sounds = GameSoundBank::Load(*_mixer, _data->Audio);
        if (_options.audio == AudioOutput::Capture) {
            // A capture hears every sound from the first frame on: the same run, the same sound.
            while (_mixer->RenderPending()) {
            }
            _capture = std::make_unique<AudioCapture>(*_engine, *_mixer);
        } else {
            // A window's first frame does not wait for synthesis: the sounds are rendered on
            // the side, and a play before its sound is there is not heard.
            _mixer->RenderPendingInBackground();
        }
    }
    RegisterGameScene(*_engine, _data, _options.capabilities, sounds);
}

GameSession::~GameSession() {
    Unsubscribe();
    _capture.reset();
    _engine->UnloadActiveScene();
    _physics.reset();
    _engine.reset();
    if (_analyticsReplaced) Analytics::SetSink(nullptr);
    // A notice is for this session's player: one still waiting for a scene dies with it (its
    // time is counted on this session's clock, which the next session's does not continue).
    GameMenuController::ClearNotice();
}

void GameSession::Start() {
    _engine->InputEvents().SetScreenSize(_options.screenSize);
    // A replay to watch comes first; the game in progress waits for the player's next game.
    const bool resume = _options.resume && !ReplayViewer::WatchPending(*this);
    StartScene(resume ? SavedBoard() : std::nullopt);
}

void GameSession::ReturnToOwnGame() {
    _engine->CallBetweenFrames([this] {
        // Nothing waiting, the player's next game is a fresh one, as a restart gives.
        const std::optional<Replay> saved = SavedBoard();
        _engine->UnloadActiveScene();
        StartScene(saved);
    });
}

void GameSession::StartScene(const std::optional<Replay>& saved) {
    _turnsRebuilt = 0;
    if (saved) {
        // The scene's creation already belongs to the rebuild (its first mission, its popup).
        GameManager::SetNextGame(saved->Mode, saved->Tutorial);
        GameManager::SetRebuilding(true);
    }
    _engine->LoadSceneNow(kGameSceneName);
    FollowGameManager();
    if (!saved) return;
    std::string problem;
    if (Rebuild(*saved, problem)) {
        _turnsRebuilt = int(saved->Turns.size());
        GameManager::SetRebuilding(false);
        // The rebuild ended: the next start may rebuild the board again.
        if (auto left = GameInProgress::Load()) {
            left->Rebuilding = false;
            left->Save();
        }
        Log::Info("the game in progress goes on: " + std::to_string(_turnsRebuilt) +
                  " turns rebuilt");
        // The player sees the board they left: a word says it is that game, not a new one,
        // unless a message waits to be shown (a link the page refused as it opened), which the
        // player could not learn otherwise; the board speaks for itself.
        if (GameMenuController::Notice().empty())
            GameMenuController::ShowNotice(_data->Menus.ResumedNotice,
                                           _data->Menus.ResumedNoticeSeconds);
        return;
    }
    // Whatever the rebuild reached is no game: it goes unsaved, and the session's own game
    // starts instead.
    _engine->UnloadActiveScene();
    GameManager::SetRebuilding(false);
    GameInProgress::SetBoardAside(problem);
    GameManager::SetNextGame(_options.mode.value_or(GameMode::FreePlay(_options.seed)),
                             _options.tutorial);
    _engine->LoadSceneNow(kGameSceneName);
    FollowGameManager();
}

std::optional<Replay> GameSession::SavedBoard() const {
    const std::optional<GameInProgress> left = GameInProgress::Load();
    if (!left) return std::nullopt;
    if (!left->BoardProblem.empty()) {
        GameInProgress::SetBoardAside(left->BoardProblem);
        return std::nullopt;
    }
    if (!left->Board) return std::nullopt;  // an older file, or a tutorial cut off
    if (left->Rebuilding) {
        GameInProgress::SetBoardAside("its last rebuild did not finish");
        return std::nullopt;
    }
    const GameInProgress::SavedBoard& b = *left->Board;
    Replay board;
    board.GameVersion = b.GameVersion;
    board.DataHash = b.DataHash;
    board.Mode = b.Mode;
    board.Tutorial = b.Tutorial;
    board.Turns = b.Turns;
    try {
        board.CheckPlayable(Version(), _data->RulesHash);
    } catch (const ReplayError& e) {
        GameInProgress::SetBoardAside(e.what());
        return std::nullopt;
    }
    GameInProgress marked = *left;
    marked.Rebuilding = true;
    marked.Save();
    return board;
}

bool GameSession::Rebuild(const Replay& board, std::string& problem) {
    const float frameTime = std::exchange(_frameTime, 1.0f / float(kRebuildHz));
    try {
        ReplayPlayer player(*this, board);
        player.PlayToEnd();
    } catch (const std::exception& e) {
        problem = e.what();
    }
    _frameTime = frameTime;
    return problem.empty();
}

GameMenuController* GameSession::Menus() const {
    return _engine->FindComponent<GameMenuController>(
        [](const GameMenuController&) { return true; });
}

GameManager& GameSession::gm() const {
    GameManager* gm = GameManager::Instance();
    if (!gm) throw std::logic_error("no game is running");
    return *gm;
}

void GameSession::Step() {
    if (_framesLeft) {
        if (*_framesLeft == 0) throw std::runtime_error("the session's frame cap is reached");
        --*_framesLeft;
    }
    _engine->Step(_frameTime);
    // A restart builds a new game manager at the end of the frame; follow it before the next
    // frame can raise anything.
    FollowGameManager();
}

void GameSession::Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
}

void GameSession::Wait(double seconds) {
    const double end = _engine->Time().GameTime + seconds - 1e-6;
    const double realEnd = _engine->Time().RealTime + seconds - 1e-6;
    while (_engine->Time().GameTime < end) {
        if (_engine->Time().TimeScale == 0 && _engine->Time().RealTime >= realEnd) break;
        Step();
    }
}

bool GameSession::Busy() const {
    const GameManager* m = GameManager::Instance();
    if (!m) return true;
    const DrawingController* dc = m->GetDrawingController();
    // A game that is over never draws again; it is idle once its last animations have run.
    const bool waitsForDrawing = !m->GameOver() && (!dc || !dc->CanDraw);
    return waitsForDrawing || m->RunningTurns() > 0 || _engine->Routines().RunningRoutines() > 0;
}

bool GameSession::Settle(double limit) {
    const double end = _engine->Time().GameTime + limit;
    int quiet = 0;
    while (_engine->Time().GameTime < end) {
        if (_engine->Time().TimeScale == 0) return true;
        quiet = Busy() ? 0 : quiet + 1;
        if (quiet >= 2) return true;
        Step();
    }
    return false;
}

std::string GameSession::CheckBoardRow(const std::string& row) const {
    const Int2 size = _data->Configuration->GridSize;
    const size_t figures = _data->Configuration->Figures.size();
    if (int(row.size()) != size.x)
        return "expected " + std::to_string(size.x) + " cells, got " + std::to_string(row.size());
    for (char c : row) {
        if (c == kEmptyCell || c == kDrawingCell) continue;
        if (c >= '0' && c <= '9') {
            if (size_t(c - '0') < figures) continue;
            return "no figure " + std::string(1, c) + " (figures are 0 to " +
                   std::to_string(figures - 1) + ")";
        }
        return "'" + std::string(1, c) + "' is not a cell (use '.', '#' or a figure digit)";
    }
    return "";
}

std::string GameSession::CheckBoard(const std::vector<std::string>& rows) const {
    const int height = _data->Configuration->GridSize.y;
    if (int(rows.size()) != height)
        return "expected " + std::to_string(height) + " rows, got " + std::to_string(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        if (std::string problem = CheckBoardRow(rows[r]); !problem.empty())
            return "row " + std::to_string(r + 1) + ": " + problem;
    return "";
}

void GameSession::SetBoard(const std::vector<std::string>& rows) {
    if (std::string problem = CheckBoard(rows); !problem.empty())
        throw std::invalid_argument(problem);
    GameManager& m = gm();
    if (auto* recorder =
            _engine->FindComponent<ReplayRecorder>([](const ReplayRecorder&) { return true; }))
        recorder->Abandon();
    if (GameMenuController* menus = Menus()) menus->ForgetBoard();
    Grid& g = m.GridObjects;
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y)
            if (GameObject* cube = g.CubeAt(x, y)) {
                _engine->DestroyImmediate(*cube);
                g(x, y) = ObjectHandle();
            }
    const DrawingController* dc = m.GetDrawingController();
    for (int r = 0; r < g.Height(); ++r) {
        const std::string& row = rows[size_t(r)];
        const int y = g.Height() - 1 - r;
        for (int x = 0; x < g.Width(); ++x) {
            const char c = row[size_t(x)];
            if (c == kEmptyCell) continue;
            MaterialRef material = c == kDrawingCell
                                       ? (dc ? dc->CubeDrawingMaterial : MaterialRef())
                                       : m.Configuration->Figures[size_t(c - '0')].Material;
            g(x, y) = m.SpawnTemporaryBlock(Int2(x, y), material);
        }
    }
}

std::vector<std::string> GameSession::Board() const {
    const GameManager& m = gm();
    const Grid& g = m.GridObjects;
    const DrawingController* dc = m.GetDrawingController();
    std::vector<std::string> rows;
    for (int y = g.Height() - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < g.Width(); ++x) {
            GameObject* cube = g.CubeAt(x, y);
            if (!cube) {
                row += kEmptyCell;
                continue;
            }
            char c = kOtherCell;
            if (const CubeController* cc = cube->GetComponent<CubeController>()) {
                const MaterialRef material = cc->Material();
                if (dc && material == dc->CubeDrawingMaterial) c = kDrawingCell;
                const auto& figures = m.Configuration->Figures;
                for (size_t i = 0; i < figures.size() && i < 10; ++i)
                    if (figures[i].Material == material) c = char('0' + i);
            }
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

Vec2 GameSession::CellToScreen(Int2 cell) const {
    const Camera* camera = Camera::Main();
    if (!camera) throw std::logic_error("the game scene has no main camera");
    // The screen of the last frame: a window's, which the player may have resized.
    const Vec2 screen =
        _engine->Time().FrameCount > 0 ? _engine->Input().ScreenSize : _options.screenSize;
    return camera->WorldToScreenPoint(Vec3(float(cell.x), float(cell.y), 0.0f), screen);
}

void GameSession::Press(Int2 cell) {
    _engine->InputEvents().PointerDown(CellToScreen(cell));
    Step();
}

void GameSession::Move(Int2 cell) {
    _engine->InputEvents().PointerMove(CellToScreen(cell));
    Step();
}

void GameSession::Release() {
    _engine->InputEvents().PointerUp(_engine->Input().PointerPosition);
    Step();
}

std::vector<Int2> GameSession::RouteOverDrawn(const std::vector<Int2>& drawn, Int2 from, Int2 to) {
    const auto touches = [](Int2 a, Int2 b) {
        return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
    };
    if (touches(from, to)) return {};
    std::vector<int> previous(drawn.size(), -1);
    std::vector<bool> seen(drawn.size(), false);
    std::vector<size_t> queue;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] == from) {
            seen[i] = true;
            queue.push_back(i);
        }
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t at = queue[head];
        if (touches(drawn[at], to)) {
            std::vector<Int2> route;
            for (int i = int(at); i >= 0 && drawn[size_t(i)] != from; i = previous[size_t(i)])
                route.insert(route.begin(), drawn[size_t(i)]);
            return route;
        }
        for (size_t next = 0; next < drawn.size(); ++next)
            if (!seen[next] && touches(drawn[at], drawn[next])) {
                seen[next] = true;
                previous[next] = int(at);
                queue.push_back(next);
            }
    }
    return {};
}

void GameSession::Draw(const std::vector<Int2>& cells) {
    if (cells.empty()) return;
    Press(cells[0]);
    for (size_t i = 1; i < cells.size(); ++i) {
        // A branch goes back over the drawn cells within the frame, as a finger would, since
        // the drawing takes every cell the pointer crosses.
        const std::vector<Int2> drawn(cells.begin(), cells.begin() + std::ptrdiff_t(i));
        for (Int2 back : RouteOverDrawn(drawn, cells[i - 1], cells[i]))
            _engine->InputEvents().PointerMove(CellToScreen(back));
        Move(cells[i]);
    }
    Release();
}

void GameSession::PressKey(Key key) {
    _engine->InputEvents().KeyDown(key);
    Step();
}

void GameSession::FollowGameManager() {
    GameManager* m = GameManager::Instance();
    if (!m) return;
    const ObjectId id = m->GetGameObject().Id();
    if (id == _followed) return;
    // The game manager followed so far is gone with its scene, its handler lists with it.
    _followed = id;
    m->OnClearedLineEvent.Add(this, kClearedLineTag, [this](int row) {
        GameEvents.Raise({"OnClearedLineEvent", row});
    });
    m->OnComboEvent.Add(this, kComboTag, [this](int rows) {
        GameEvents.Raise({"OnComboEvent", rows});
    });
    m->OnClearedAllCubesEvent.Add(this, kClearedAllTag, [this]() {
        GameEvents.Raise({"OnClearedAllCubesEvent", std::nullopt});
    });
    m->DrawnFigureEvent.Add(this, kDrawnFigureTag, [this]() {
        GameEvents.Raise({"DrawnFigureEvent", std::nullopt});
    });
}

void GameSession::Unsubscribe() {
    if (!_followed || !_engine) return;
    GameObject* go = _engine->Resolve(_followed);
    GameManager* m = go ? go->GetComponent<GameManager>() : nullptr;
    if (m) {
        m->OnClearedLineEvent.Remove(this, kClearedLineTag);
        m->OnComboEvent.Remove(this, kComboTag);
        m->OnClearedAllCubesEvent.Remove(this, kClearedAllTag);
        m->DrawnFigureEvent.Remove(this, kDrawnFigureTag);
    }
    _followed = ObjectId();
}

}  // namespace upshot
