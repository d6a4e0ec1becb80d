#pragma once
/// The root of one game: owns the grid, the grid controller and the mission controller, finds
/// the drawing controller on its own object, raises the game's four events and answers the board
/// scans. `GameManager::Instance()` is the game's single access point.

#include <memory>
#include <vector>

#include "game/GameConfiguration.h"
#include "game/Grid.h"
#include "platform/Animator.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"

namespace upshot {

class DrawingController;
class GridController;
class MissionController;
class UiController;

class GameManager final : public Cloneable<GameManager, Behaviour> {
public:
    using OnCombo = Event<int>;
    using OnClearedLine = Event<int>;
    using OnClearedAllCubes = Event<>;
    using DrawnFigure = Event<>;

    GameManager();
    GameManager(const GameManager& other);
    ~GameManager() override;

    /// The current game manager; null before the first one is created and after it is gone.
    static GameManager* Instance() { return s_instance; }
    bool IsTutorial() const { return _isTutorial; }

    Grid GridObjects;
    std::shared_ptr<const GameConfiguration> Configuration;
    ObjectHandle CubePrefab;
    Handle<SpriteRenderer> TargetColumnsSpriteRenderer;
    Handle<::upshot::UiController> UiController;
    ObjectHandle InstancesContainer;
    Handle<Animator> WarningAnimator;
    Handle<ParticleSystem> WinParticles;
    ObjectHandle TutorialOverlay;
    ObjectHandle TutorialHand;
    OnCombo OnComboEvent;
    OnClearedLine OnClearedLineEvent;
    OnClearedAllCubes OnClearedAllCubesEvent;
    DrawnFigure DrawnFigureEvent;
    /// Raised when a lost game's lose popup has run, just before drawing is switched back on
    /// (the fresh board is placed after it); the app around the board shows its summary here.
    Event<> OnGameLostEvent;
    /// The drawing was recognised and its figure is shot up (before the flight).
    Event<> FigureShotEvent;
    /// The shot figure has arrived (the impact, before its bounce).
    Event<> FigureImpactEvent;
    /// A full row starts to burst: the row and its number among this turn's rows (1, 2, ...).
    Event<int, int> RowBurstEvent;

    ::upshot::MissionController* MissionController() const { return _missionController.get(); }
    GridController* GetGridController() const { return _gridController.get(); }
    DrawingController* GetDrawingController() const;
    bool WarningActive() const { return _warningActive; }
    /// True from the wipe of a lost game until the next turn starts: the board is empty
    /// because the game was lost, not because the player cleared it, and the all-cubes-cleared
    /// event raised for it completes no mission.
    bool BoardWipedByLoss() const { return _boardWipedByLoss; }

    // --- board services ---------------------------------------------------------------------
    /// Puts one enemy figure on the board: a cube per cell with the figure's material, stored
    /// in the grid and listed in `spawnedObjects`. The cells must be inside the board.
    void SpawnEnemyFigure(const FigureDefinition& figureDefinition, const std::vector<Int2>& points,
                          std::vector<std::pair<Int2, ObjectHandle>>& spawnedObjects);
    /// A cube at `point` with `material` that is not entered into the grid.
    ObjectHandle SpawnTemporaryBlock(Int2 point, const MaterialRef& material);
    /// A block stands in the lose row, the first row above the drawing area.
    bool CheckLoseCondition() const;
    /// The row of the lowest block, or the top row index when the board is empty.
    int GetMinCubeHeight() const;
    /// The row of the lowest block above the drawing area, or the top row index when there is
    /// none. The warning follows it: cubes a shot left in the drawing area are no danger.
    int GetMinBlockHeightAboveDrawingArea() const;
    bool AnyBlocksExist() const;
    /// Whether the player can still draw: four connected free cells in the drawable rows that
    /// a figure recognises (only the tutorial's cells while it runs). Cubes a shot leaves in
    /// the drawing area take cells away; without a drawing the game cannot go on.
    bool AnyLegalDrawing() const;
    /// Shows ("WarningShowUp_anim") or hides ("WarningHide_anim") the danger warning.
    void ToggleWarning(bool enable);

    /// The figure a drawing is; throws "Figure not recognised".
    const FigureDefinition& DetectFigure(const std::vector<Int2>& points) const;

    // --- the turn and the end of a game ------------------------------------------------------
    /// Runs the turn of a finished drawing; returns when the turn first waits.
    void SpawnPlayerFigure(std::vector<Int2> points, std::vector<ObjectHandle> cubes);
    /// Reloads the active scene.
    void Restart();
    /// 1 while a turn runs, else 0 (tests and the script runner read it).
    int RunningTurns() const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    friend class GameManagerTestAccess;
    Task RunTurn(std::vector<Int2> points, std::vector<ObjectHandle> cubes);
    Task EndGame(bool win);
    /// Leaves the game able to take the next drawing after a turn failed.
    void RecoverFromFailedTurn(const std::vector<ObjectHandle>& cubes);

    // Tutorial
    bool ShouldStartTutorial() const;
    void StartTutorial();
    void OnComboDuringTutorial(int combo);
    Task CompleteTutorial();
    void HideTutorialHand();
    Routine FadeOutTutorialOverlay();

    static GameManager* s_instance;
    bool _isTutorial = false;
    std::unique_ptr<::upshot::MissionController> _missionController;
    std::unique_ptr<GridController> _gridController;
    Handle<DrawingController> _drawingController;
    bool _warningActive = false;
    bool _boardWipedByLoss = false;
    Task _turn;                            // the running turn
    std::vector<ObjectHandle> _turnCubes;  // its drawing's cubes, for recovery
};

}  // namespace upshot
