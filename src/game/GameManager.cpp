/*
 * Sets up one game when its scene starts, keeps its tally, answers questions about the grid and
 * carries the tutorial through to the first mission. Choices for the next game wait in statics,
 * since they are made before the manager that needs them exists; Awake uses each one once and
 * clears it. Awake also fixes the order of creation: the seed comes first, then the matrices and
 * the grid, then the controllers that work on them. The board scans read GridObjects afresh on
 * each call, so they hold no state that a shot or a wipe could make stale.
 */
#include "game/GameManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "effects/CubeController.h"
#include "effects/ScaleAnimator.h"
#include "game/FigureRecognition.h"
#include "game/GridController.h"
#include "game/LegalDrawings.h"
#include "game/Transformations.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/TimedFrames.h"
#include "ui/UiController.h"

namespace upshot {

GameManager* GameManager::s_instance = nullptr;
std::optional<GameMode> GameManager::s_nextMode;
std::optional<bool> GameManager::s_nextTutorial;
bool GameManager::s_nextWatched = false;
bool GameManager::s_rebuilding = false;

void GameManager::SetNextGame(const GameMode& mode, std::optional<bool> tutorial) {
    s_nextMode = mode;
    s_nextTutorial = tutorial;
}

// The flag changes before the event goes out, so listeners already see Rebuilding() as false. Only
// a change from true to false raises it: passing false twice, or with no current manager, notifies
// no one.
void GameManager::SetRebuilding(bool rebuilding) {
    const bool ended = s_rebuilding && !rebuilding;
    s_rebuilding = rebuilding;
    if (ended && s_instance && !s_instance->RebuiltEvent.Empty()) s_instance->RebuiltEvent.Raise();
}

// Missions completed after a daily game has ended leave its result as it stands.
void GameManager::CountMission() {
    if (_gameOver) return;
    ++_current.Missions;
    _current.Score += Configuration->Rules.Score.Mission;
}

void GameManager::AddRow() {
    ++_current.Rows;
    _current.Score += Configuration->Rules.Score.Row;
}

// The tally is moved to _last and reset before the event, so a listener must read LastGame();
// CurrentGame() is already the new, empty one. If 12 turns have been taken in the scene, the next
// game's first turn is set to 12.
void GameManager::FinishGame(bool lost) {
    _last = _current;
    _last.Lost = lost;
    _lastFirstTurn = _currentFirstTurn;
    _current = GameTally();
    _currentFirstTurn = _turnsInScene;
    if (!OnGameEndedEvent.Empty()) OnGameEndedEvent.Raise();
}

GameManager::GameManager() = default;

// A copy (Instantiate of a template) takes the designer values; what creation builds is made
// anew by the copy's own creation.
GameManager::GameManager(const GameManager& o)
    : Cloneable(o),
      Configuration(o.Configuration),
      CubePrefab(o.CubePrefab),
      TargetColumnsSpriteRenderer(o.TargetColumnsSpriteRenderer),
      UiController(o.UiController),
      InstancesContainer(o.InstancesContainer),
      WarningAnimator(o.WarningAnimator),
      WinParticles(o.WinParticles),
      TutorialOverlay(o.TutorialOverlay),
      TutorialHand(o.TutorialHand) {}

// Defined here, where the controllers' full types are included: the header only declares them, and
// unique_ptr needs the complete type to delete its object.
GameManager::~GameManager() = default;

DrawingController* GameManager::GetDrawingController() const {
    return _drawingController.Get();
}

void GameManager::Awake() {
    s_instance = this;
    // Every game starts its rules stream afresh from its seed, so the seed and the drawings
    // decide the game, whatever came before it in the process.
    if (s_nextMode) {
        _mode = *s_nextMode;
    } else {
        // Two 16-bit draws form the 32-bit seed: 3 and 5 give 3 * 65536 + 5 = 196613. The high
        // half is drawn in its own statement, which fixes the order of the draws. They come from
        // the stream as it stood before InitState below restarts it.
        const uint32_t high = uint32_t(Random::Range(0, 1 << 16));
        _mode = GameMode::FreePlay((high << 16) | uint32_t(Random::Range(0, 1 << 16)));
    }
    s_nextMode.reset();
    _watched = std::exchange(s_nextWatched, false);
    Random::InitState(_mode.Seed);
    Transformations::CreateMatrices();
    GridObjects = Grid(Configuration->GridSize.x, Configuration->GridSize.y);
    // Must be asked before s_nextTutorial is cleared and after _mode is set, because the answer
    // depends on both.
    const bool tutorial = ShouldStartTutorial();
    s_nextTutorial.reset();
    _gridController =
        std::make_unique<GridController>(GridObjects, Configuration->GridSize, tutorial);
    _missionController = std::make_unique<::upshot::MissionController>(*this);
    if (SpriteRenderer* highlight = TargetColumnsSpriteRenderer.Get())
        highlight->GetGameObject().SetActive(false);
    _drawingController =
        Handle<DrawingController>(GetGameObject().GetComponent<DrawingController>());
    if (DrawingController* dc = _drawingController.Get()) dc->CanDraw = true;
    if (Animator* warning = WarningAnimator.Get()) warning->GetGameObject().SetActive(false);
    _warningActive = false;
    // One or the other: with the tutorial, the first mission waits until CompleteTutorial starts
    // it.
    if (tutorial)
        StartTutorial();
    else
        _missionController->StartNextMission();
}

void GameManager::OnDestroy() {
    // The instance pointer must not outlive its game manager; the next scene's creation sets it
    // again.
    if (s_instance == this) s_instance = nullptr;
}

// --- board services -------------------------------------------------------------------------

void GameManager::SpawnEnemyFigure(const FigureDefinition& figureDefinition,
                                   const std::vector<Int2>& points,
                                   std::vector<std::pair<Int2, ObjectHandle>>& spawnedObjects) {
    for (Int2 cell : points) {
        ObjectHandle cube = SpawnTemporaryBlock(cell, figureDefinition.Material);
        // Replaces whatever handle the cell held without destroying that cube, so callers should
        // pass free cells.
        GridObjects[cell] = cube;
        spawnedObjects.emplace_back(cell, cube);
    }
}

ObjectHandle GameManager::SpawnTemporaryBlock(Int2 point, const MaterialRef& material) {
    GameObject* prefab = CubePrefab.Get();
    if (!prefab) throw std::logic_error("GameManager: CubePrefab is not set");
    Transform* parent = nullptr;
    if (GameObject* c = InstancesContainer.Get()) parent = &c->GetTransform();
    GameObject& cube = GetGameObject().GetEngine().Instantiate(*prefab, parent, CellPosition(point),
                                                               Quat(1, 0, 0, 0));
    if (auto* cc = cube.GetComponent<CubeController>()) cc->SetMaterial(material);
    return ObjectHandle(&cube);
}

// Rows count from 0, so with a drawing area of 4 rows (0 to 3) the row tested is 4. A height
// outside the grid means there is no lose row, and the answer is false.
bool GameManager::CheckLoseCondition() const {
    const int y = Configuration->DrawingAreaHeight;
    if (y < 0 || y >= GridObjects.Height()) return false;
    for (int x = 0; x < GridObjects.Width(); ++x)
        if (GridObjects.IsOccupied(x, y)) return true;
    return false;
}

// Scans the same row as CheckLoseCondition from x = 0 upwards, so with several blocks there the
// one with the smallest x is returned.
std::optional<Int2> GameManager::LosingCell() const {
    const int y = Configuration->DrawingAreaHeight;
    if (y < 0 || y >= GridObjects.Height()) return std::nullopt;
    for (int x = 0; x < GridObjects.Width(); ++x)
        if (GridObjects.IsOccupied(x, y)) return Int2(x, y);
    return std::nullopt;
}

// An empty board gives the same answer as one whose only blocks are in the top row; AnyBlocksExist
// tells the two apart.
int GameManager::GetMinCubeHeight() const {
    for (int y = 0; y < GridObjects.Height(); ++y)
        for (int x = 0; x < GridObjects.Width(); ++x)
            if (GridObjects.IsOccupied(x, y)) return y;
    return GridObjects.Height() - 1;
}

int GameManager::GetMinBlockHeightAboveDrawingArea() const {
    // A negative height is raised to 0 to keep the scan inside the grid; a height beyond the top
    // skips the loop and gives the top row.
    for (int y = std::max(0, Configuration->DrawingAreaHeight); y < GridObjects.Height(); ++y)
        for (int x = 0; x < GridObjects.Width(); ++x)
            if (GridObjects.IsOccupied(x, y)) return y;
    return GridObjects.Height() - 1;
}

bool GameManager::AnyBlocksExist() const {
    for (int x = 0; x < GridObjects.Width(); ++x)
        for (int y = 0; y < GridObjects.Height(); ++y)
            if (GridObjects.IsOccupied(x, y)) return true;
    return false;
}

bool GameManager::AnyLegalDrawing() const {
    const DrawingController* dc = _drawingController.Get();
    if (!dc) return true;  // without the drawing input there is no player to be stuck
    DrawingRules rules;
    rules.FirstDrawableRow = DrawingRules::FirstRowAbove(dc->DrawingCancellationZoneHeight);
    rules.DrawingAreaHeight = Configuration->DrawingAreaHeight;
    rules.Figures = Configuration->Figures;
    // Points into the configuration instead of copying the cells; this manager's shared pointer
    // keeps them alive during the call.
    if (_isTutorial) rules.Allowed = &Configuration->TutorialAllowedDrawPoints;
    return ::upshot::AnyLegalDrawing(Occupancy::Of(GridObjects), rules);
}

void GameManager::ToggleWarning(bool enable) {
    // Repeated calls with the same state stop here, so the animation is not started again each
    // time.
    if (enable == _warningActive) return;
    if (Animator* warning = WarningAnimator.Get()) {
        warning->GetGameObject().SetActive(true);
        warning->Play(enable ? "WarningShowUp_anim" : "WarningHide_anim");
    }
    _warningActive = enable;
}

// Needs the matrices that Awake creates. The returned reference points into Configuration and
// lives as long as it does.
const FigureDefinition& GameManager::DetectFigure(const std::vector<Int2>& points) const {
    const int index = RecognizeFigure(Configuration->Figures, *Transformations::Matrices(), points);
    if (index < 0) throw std::runtime_error("Figure not recognised");
    return Configuration->Figures[size_t(index)];
}

// --- tutorial --------------------------------------------------------------------------------

bool GameManager::ShouldStartTutorial() const {
    // A daily board is the same game for everyone: no tutorial.
    if (_mode.IsDaily()) return false;
    // An explicit choice beats the designer's TutorialMode, but not the daily rule above.
    if (s_nextTutorial) return *s_nextTutorial;
    switch (Configuration->TutorialMode) {
        case TutorialMode::Never:
            return false;
        case TutorialMode::Always:
            return true;
        case TutorialMode::Once:
            // Only the key's presence counts, not its value; CompleteTutorial writes it.
            return !KeyValueStore::Instance().HasKey("Tutorial");
    }
    throw std::out_of_range("TutorialMode: value out of range");
}

void GameManager::StartTutorial() {
    _isTutorial = true;
    if (GameObject* overlay = TutorialOverlay.Get()) overlay->SetActive(true);
    if (GameObject* hand = TutorialHand.Get()) hand->SetActive(true);
    OnComboEvent.Add(this, &GameManager::OnComboDuringTutorial);
    DrawnFigureEvent.Add(this, &GameManager::HideTutorialHand);
}

void GameManager::HideTutorialHand() {
    if (GameObject* hand = TutorialHand.Get()) hand->SetActive(false);
    StartCoroutine(FadeOutTutorialOverlay());
    // Unsubscribes itself, so only the first drawn figure hides the hand and starts the fade.
    DrawnFigureEvent.Remove(this, &GameManager::HideTutorialHand);
}

Routine GameManager::FadeOutTutorialOverlay() {
    TimedFrames fade(0.5f, TimedFrames::End::Before);
    GameObject* overlayObject = TutorialOverlay.Get();
    SpriteRenderer* sprite =
        overlayObject ? overlayObject->GetComponent<SpriteRenderer>() : nullptr;
    if (!sprite) co_return;
    const Color from = sprite->Color;
    Color to = from;
    to.a = 0;
    const ObjectHandle overlay = TutorialOverlay;
    for (const float t : fade) {
        // The handle is resolved again on every frame, because the overlay may be destroyed while
        // the coroutine waits. Only alpha changes: from 0.8, t = 0.5 gives 0.4.
        if (SpriteRenderer* s = overlay.Get() ? overlay->GetComponent<SpriteRenderer>() : nullptr)
            s->Color = Lerp(from, to, Clamp01(t));
        co_await NextFrame{};
    }
    if (GameObject* o = overlay.Get()) o->SetActive(false);
}

void GameManager::OnComboDuringTutorial(int combo) {
    // Exactly 3 completes the tutorial; a combo of 2 or 4 leaves it running.
    if (combo != 3) return;
    CompleteTutorial();
    OnComboEvent.Remove(this, &GameManager::OnComboDuringTutorial);
}

Task GameManager::CompleteTutorial() {
    // Lifts the limit to the tutorial's cells in AnyLegalDrawing.
    _isTutorial = false;
    // A watched tutorial is not the player's: their own still waits for them.
    if (!_watched) KeyValueStore::Instance().SetInt("Tutorial", 1);
    // The first mission is drawn and counts from now, not from the popup's end, so how long
    // the player waits never changes the game.
    ::upshot::UiController* ui = UiController.Get();
    // Without a UI an empty task stands in for the popup.
    co_await _missionController->StartNextMissionAfter(ui ? ui->ShowTutorialPopup() : Task());
}

// --- restart ---------------------------------------------------------------------------------

void GameManager::Restart() {
    Engine& engine = GetGameObject().GetEngine();
    engine.LoadScene(engine.ActiveSceneName());
}

}  // namespace upshot
