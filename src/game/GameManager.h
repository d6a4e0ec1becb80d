#pragma once
/// The root of one game: owns the grid, the grid controller and the mission controller, finds
/// the drawing controller on its own object, raises the game's four events and answers the board
/// scans. `GameManager::Instance()` is the game's single access point.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/GameConfiguration.h"
#include "game/GameMode.h"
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

/// What one game has achieved by the rules: its score (ScoreRules) and what the score counts.
/// A game runs from a fresh board to its loss, or to the end of a daily game's turns.
struct GameTally {
    int Score = 0;
    int Turns = 0;      ///< drawings the game took
    int Rows = 0;       ///< rows cleared
    int Combos = 0;     ///< turns that cleared two rows or more
    int Missions = 0;   ///< missions completed
    bool Lost = false;  ///< the game ended by a loss
    bool operator==(const GameTally&) const = default;
};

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
    /// A game is being lost, before its board is wiped: why in words ("a block reached the
    /// band", "no drawing fits") and the block in the lose row that did it, when there is one.
    /// The wipe waits `LossMarkDuration` seconds, so the block can be marked.
    Event<const std::string&, std::optional<Int2>> OnGameLosingEvent;
    /// Why the last lost game was lost, in the words of OnGameLosingEvent ("" before any loss).
    const std::string& LossReason() const { return _lossReason; }
    /// The drawing was recognised and its figure is shot up (before the flight).
    Event<> FigureShotEvent;
    /// The shot figure has arrived (the impact, before its bounce).
    Event<> FigureImpactEvent;
    /// A full row starts to burst: the row and its number among this turn's rows (1, 2, ...).
    Event<int, int> RowBurstEvent;
    /// A drawing became a turn (recognised, its path sound): its cells in the order drawn. The
    /// replay recorder keeps these; they and the mode are all a game's outcome depends on.
    Event<const std::vector<Int2>&> TurnTakenEvent;
    /// A turn is over and play goes on, and whether it lost the game: raised once per turn
    /// after its rows, combo and emptied-board events; for a lost game that goes on, before its
    /// lose popup. Not raised after the turn that ends a game for good (a daily game's last
    /// turn or loss).
    Event<bool> TurnEndedEvent;
    /// A game has ended: by its loss (raised at the loss, before the wipe; free play goes on
    /// with a fresh board and a new game), or a daily game at the end of its last turn.
    /// LastGame() holds its result.
    Event<> OnGameEndedEvent;

    // --- the mode and the game's record --------------------------------------------------------
    /// The mode of the next game manager's creation (the next scene start): its seed seeds the
    /// rules stream, a daily mode starts a daily game. `tutorial`, when given, decides whether
    /// the tutorial runs instead of the designer's TutorialMode (replays use it). Without a call
    /// a restart plays free play on a seed drawn from the ending game's rules stream.
    static void SetNextGame(const GameMode& mode, std::optional<bool> tutorial = std::nullopt);
    /// Makes the next game manager's game a watched replay: its drawings come from a recording,
    /// and nothing of it counts as the player's (no stats, saves, daily record, replay, flags).
    static void WatchNextGame() { s_nextWatched = true; }
    /// This game is a watched replay (see WatchNextGame).
    bool Watched() const { return _watched; }
    /// The mode of this game (its seed included).
    const GameMode& Mode() const { return _mode; }
    /// The game in progress.
    const GameTally& CurrentGame() const { return _current; }
    /// The game that ended last (zero before the first end).
    const GameTally& LastGame() const { return _last; }
    /// Turns taken since this game manager's creation, over every game of the scene.
    int TurnsInScene() const { return _turnsInScene; }
    /// The turn (counted in TurnsInScene) at which the game in progress began.
    int CurrentGameFirstTurn() const { return _currentFirstTurn; }
    /// The turn at which the game that ended last began.
    int LastGameFirstTurn() const { return _lastFirstTurn; }
    /// True while a saved game is being rebuilt: its drawings played again, unseen and unheard,
    /// up to where the player left it. What the game does then was seen, heard, counted, saved
    /// and reported when it was first played, so sounds, debris, panels, stats, saves and
    /// reports hold off; the rules run as ever.
    static bool Rebuilding() { return s_rebuilding; }
    /// Starts a rebuild (before the scene is built, so that its creation already holds off) or
    /// ends it; the end raises RebuiltEvent on the current game manager.
    static void SetRebuilding(bool rebuilding);
    /// The rebuild of a saved game has ended: the player takes over from here.
    Event<> RebuiltEvent;
    /// True once a daily game has ended: drawing stays off, nothing more is played.
    bool GameOver() const { return _gameOver; }
    /// Adds a completed mission to the game in progress (the mission controller calls it).
    void CountMission();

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
    /// The first block in the lose row, if any.
    std::optional<Int2> LosingCell() const;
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
    /// Ends the game in progress: keeps it as LastGame, raises OnGameEndedEvent, starts a new
    /// record.
    void FinishGame(bool lost);
    void AddRow();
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
    std::string _lossReason;
    std::optional<Int2> _losingCell;
    GameMode _mode;
    GameTally _current;
    GameTally _last;
    int _turnsInScene = 0;
    int _currentFirstTurn = 0;
    int _lastFirstTurn = 0;
    bool _gameOver = false;
    static std::optional<GameMode> s_nextMode;
    static std::optional<bool> s_nextTutorial;
    static bool s_nextWatched;
    bool _watched = false;
    static bool s_rebuilding;
    Task _turn;                            // the running turn
    std::vector<ObjectHandle> _turnCubes;  // its drawing's cubes, for recovery
};

}  // namespace upshot
