// The turn of a finished drawing and the end of a lost game.

#include "effects/CubeController.h"
#include "effects/ScaleAnimator.h"
#include "game/GameManager.h"
#include "game/GridController.h"
#include "input/DrawingController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/UiController.h"

namespace upshot {

void GameManager::SpawnPlayerFigure(std::vector<Int2> points, std::vector<ObjectHandle> cubes) {
    if (_gameOver) {
        // A game that has ended takes no drawing (only a caller that ignores CanDraw gets here).
        RecoverFromFailedTurn(cubes);
        if (DrawingController* dc = _drawingController.Get()) dc->CanDraw = false;
        return;
    }
    // The turn runs on by itself; the handle is kept only to notice a turn that failed.
    _turnCubes = cubes;
    _turn = RunTurn(std::move(points), std::move(cubes));
}

int GameManager::RunningTurns() const {
    return _turn.IsAlive() && !_turn.IsCompleted() && !_turn.IsAbandoned() ? 1 : 0;
}

void GameManager::Update() {
    // A turn that failed (an error inside it, or inside a routine it waited for, which never
    // resumes it) must not leave the game without drawing. The error has been logged once: by
    // the engine for a routine, by dropping the handle here for the turn itself.
    if (_turn.IsAbandoned() || _turn.IsFaulted()) {
        _turn = Task();
        RecoverFromFailedTurn(_turnCubes);
        _turnCubes.clear();
    } else if (_turn.IsCompleted()) {
        _turn = Task();
        _turnCubes.clear();
    }
}

Task GameManager::RunTurn(std::vector<Int2> points, std::vector<ObjectHandle> cubes) {
    DrawingController* dc = _drawingController.Get();
    if (dc) dc->CanDraw = false;
    _boardWipedByLoss = false;

    const FigureDefinition* figure = nullptr;
    try {
        figure = &DetectFigure(points);
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
    if (!figure) {
        RecoverFromFailedTurn(cubes);
        co_return;
    }

    for (ObjectHandle& cube : cubes) {
        GameObject* go = cube.Get();
        if (!go) continue;
        if (auto* cc = go->GetComponent<CubeController>()) cc->SetMaterial(figure->Material);
        if (auto* animator = go->GetComponent<ScaleAnimator>()) {
            animator->Factor = 0.33f;
            animator->FadeIn(1.0f);
        }
    }

    std::vector<Int2>* sharedCollisionPoints = nullptr;
    const int steps = _gridController->SimulateFigurePathUpwards(points, sharedCollisionPoints);
    // The grid controller's list is shared with the drop-in of placed figures, which empties and
    // refills it when it ends; the turn keeps its own cells across the flight.
    const std::vector<Int2> collisionPoints = *sharedCollisionPoints;
    if (steps < 0) {
        // A drawn cell is itself occupied; the drawing input refuses such cells, so this only
        // guards the board against cubes leaving the grid or landing on others.
        Log::Error("Figure drawn over an occupied cell");
        RecoverFromFailedTurn(cubes);
        co_return;
    }

    ++_turnsInScene;
    ++_current.Turns;
    if (!TurnTakenEvent.Empty()) TurnTakenEvent.Raise(points);
    if (!FigureShotEvent.Empty()) FigureShotEvent.Raise();
    co_await _gridController->MovePlayerFigure(points, steps, cubes);
    if (!FigureImpactEvent.Empty()) FigureImpactEvent.Raise();
    co_await _gridController->AnimateCollision(collisionPoints, float(steps), 1.0f);

    int tetrises = 0;
    int y = Configuration->DrawingAreaHeight;
    while (y < Configuration->GridSize.y) {
        if (!_gridController->CheckTetris(y)) {
            ++y;
            continue;
        }
        ++tetrises;
        if (!RowBurstEvent.Empty()) RowBurstEvent.Raise(y, tetrises);
        co_await _gridController->CompleteTetris(y);
        AddRow();
        if (!OnClearedLineEvent.Empty()) OnClearedLineEvent.Raise(y);
        co_await _gridController->MoveUpOneStep(y);
    }

    if (tetrises == 0) {
        co_await _gridController->MoveDownOneStep();
        co_await _gridController->SpawnRandomFigures(8);
    } else if (tetrises >= 2) {
        ++_current.Combos;
        const ScoreRules& points = Configuration->Rules.Score;
        _current.Score += tetrises >= 3 ? points.ComboOfThree : points.ComboOfTwo;
        if (!OnComboEvent.Empty()) OnComboEvent.Raise(tetrises);
    }

    // A block in the lose row ends the game, and so does a drawing area left without room for
    // a drawing: the player could never move again.
    bool lost = CheckLoseCondition();
    if (lost) {
        _lossReason = "a block reached the band";
        _losingCell = LosingCell();
    } else if (!AnyLegalDrawing()) {
        Log::Info("no legal drawing left");
        lost = true;
        _lossReason = "no drawing fits";
        _losingCell.reset();
    }
    const DailyRules& daily = Configuration->Rules.Daily;
    if (lost) {
        const bool over = _mode.IsDaily() && daily.LossEndsGame;
        if (over) _gameOver = true;
        FinishGame(true);
        // Before the lose popup, so that a mission this turn ends is the one it shows again.
        if (!over && !TurnEndedEvent.Empty()) TurnEndedEvent.Raise(true);
        co_await EndGame(false);
        // The daily game is over: nothing more is drawn or placed (drawing stays off).
        if (over) co_return;
    } else {
        _current.Score += Configuration->Rules.Score.TurnSurvived;
        ToggleWarning(GetMinBlockHeightAboveDrawingArea() <
                      Configuration->DrawingAreaHeight + Configuration->DangerZoneHeight);
    }

    if (!AnyBlocksExist()) {
        if (!OnClearedAllCubesEvent.Empty()) OnClearedAllCubesEvent.Raise();
        co_await _gridController->SpawnRandomFigures(8);
    }

    const bool dailyOver = _mode.IsDaily() && !_gameOver && _current.Turns >= daily.Turns;
    if (!lost && !dailyOver && !TurnEndedEvent.Empty()) TurnEndedEvent.Raise(false);
    if (dailyOver) {
        // The daily game is over: drawing stays off.
        _gameOver = true;
        ToggleWarning(false);
        FinishGame(false);
        co_return;
    }
    // Drawing comes back only when the turn is over, the refill of an emptied board included: a
    // drawing taken earlier would start a second turn beside this one.
    if ((dc = _drawingController.Get())) dc->CanDraw = true;
}

namespace {
Routine WaitGameTime(float seconds) {
    co_await WaitForSeconds{seconds};
}
}  // namespace

Task GameManager::EndGame(bool win) {
    DrawingController* dc = _drawingController.Get();
    if (dc) dc->CanDraw = false;
    ToggleWarning(false);
    Log::Info(std::string("end game, win: ") + (win ? "True" : "False"));
    // The block that lost the game is shown before the wipe takes it away.
    if (!OnGameLosingEvent.Empty()) OnGameLosingEvent.Raise(_lossReason, _losingCell);
    if (Configuration->LossMarkDuration > 0) co_await WaitGameTime(Configuration->LossMarkDuration);
    dc = _drawingController.Get();

    for (int x = 0; x < GridObjects.Width(); ++x) {
        for (int y = 0; y < GridObjects.Height(); ++y) {
            GameObject* cube = GridObjects.CubeAt(x, y);
            if (!cube) continue;
            if (auto* cc = cube->GetComponent<CubeController>(); cc && dc)
                cc->SetMaterial(dc->CubeDrawingMaterial);
            if (auto* animator = cube->GetComponent<ScaleAnimator>()) {
                animator->Duration = 0.33f;
                animator->RandomVariation = 0.1f;
                animator->FadeOut();
            }
            GridObjects(x, y) = ObjectHandle();
        }
    }
    _boardWipedByLoss = true;

    if (::upshot::UiController* ui = UiController.Get()) co_await ui->PlayLoseAnimation();
    if (!OnGameLostEvent.Empty()) OnGameLostEvent.Raise();
}

void GameManager::RecoverFromFailedTurn(const std::vector<ObjectHandle>& cubes) {
    // The drawing's cubes that never entered the grid fade away as a cancelled drawing's do.
    for (const ObjectHandle& cube : cubes) {
        GameObject* go = cube.Get();
        if (!go) continue;
        bool inGrid = false;
        for (int x = 0; x < GridObjects.Width() && !inGrid; ++x)
            for (int y = 0; y < GridObjects.Height() && !inGrid; ++y)
                inGrid = GridObjects(x, y) == cube;
        if (inGrid) continue;
        if (auto* animator = go->GetComponent<ScaleAnimator>()) {
            animator->Factor = 1;
            animator->Duration = Configuration->CubeDespawnDuration;
            animator->RandomVariation = 0;
            animator->DestroyAfterFadeOut = true;
            animator->FadeOut();
        } else {
            GetGameObject().GetEngine().Destroy(*go);
        }
    }
    if (DrawingController* dc = _drawingController.Get()) dc->CanDraw = true;
}

}  // namespace upshot
