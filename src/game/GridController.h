#pragma once
/// The board's model object: holds the grid and the scratch state of every board operation, and
/// places enemy figures (randomly along the top row, or at the tutorial's fixed places). Its
/// operations: placement (here), the player's shot and row clearing, descent, ascent and the
/// drop-in animation, the collision bounce and the row-clear wobble.
///
/// It may touch: the grid it is given, cube objects' positions and springs (through their cube
/// behaviour), and `GameManager::SpawnEnemyFigure`. It owns no scene objects.

#include <memory>
#include <utility>
#include <vector>

#include "game/GameConfiguration.h"
#include "game/Grid.h"
#include "platform/Coroutine.h"

namespace upshot {

class GridController {
public:
    using SpawnedObjects = std::vector<std::pair<Int2, ObjectHandle>>;

    /// Keeps `grid` (the game manager's array itself) and places the first figures: the tutorial
    /// figures when `shouldStartTutorial`, otherwise 8 random ones. The cubes are in the grid when
    /// the constructor returns; their drop-in plays over the following frames.
    GridController(Grid& grid, Int2 gridSize, bool shouldStartTutorial);
    GridController(const GridController&) = delete;
    GridController& operator=(const GridController&) = delete;

    // --- placement -------------------------------------------------------------------------
    /// Places up to `count` random figures along the top row, then plays their drop-in and bounce.
    Task SpawnRandomFigures(int count);
    /// Places the tutorial figures; nobody waits for it. Fails with "Cannot spawn predefined
    /// figure {0} ({1})" when one does not fit.
    Task SpawnTutorialFigures();
    /// Whether row `y` is full, counting `additionalPoints` as occupied.
    bool CheckTetris(int y, const std::vector<Int2>* additionalPoints = nullptr) const;

    // --- the shot and row clearing ----------------------------------------------------------
    /// How many rows the figure travels up; fills the collision cells (the shared list).
    int SimulateFigurePathUpwards(const std::vector<Int2>& figurePoints,
                                  std::vector<Int2>*& collisionPoints);
    /// Puts the cubes into the grid at their end cells at once, then flies them up.
    Routine MovePlayerFigure(std::vector<Int2> points, int steps,
                             std::vector<ObjectHandle> gameObjects);
    /// Fractures the cubes of row `y` from the middle outward, one per frame, then kicks the
    /// springs of every cube.
    Routine CompleteTetris(int y);

    // --- descent, ascent, drop-in -----------------------------------------------------------
    /// Moves every block above the drawing area down one row.
    Routine MoveDownOneStep();
    /// Closes the gap of the cleared row `maxHeight` by lifting the blocks below it.
    Routine MoveUpOneStep(int maxHeight);

    // --- collision bounce and wobble --------------------------------------------------------
    /// Bounces the vertical stacks through `collisions`; every cube ends exactly on its cell.
    Routine AnimateCollision(std::vector<Int2> collisions, float force, float factor);
    /// Kicks the spring of every cube away from the cleared row `targetHeight`.
    void AddSpringVelocity(int targetHeight);

    /// The shared collision cells (tests and diagnostics).
    const std::vector<Int2>& CollisionPoints() const { return _collisionPoints; }
    const std::vector<Int2>& CollisionBlockRange() const { return _collisionBlockRange; }
    const std::vector<int>& XPoints() const { return _xPoints; }

private:
    bool TrySpawnFigure(Int2 point, SpawnedObjects& spawnedObjects);
    bool TrySpawnFigure(Int2 point, SpawnedObjects& spawnedObjects, const FigureDefinition& figure,
                        const Mat4& matrix);
    Int2 TransformPoint(Int2 point, const Mat4& matrix) const;
    bool PointWithinGrid(Int2 point) const;
    Routine AnimateEnemyFiguresSpawn(SpawnedObjects spawnedObjects,
                                     std::vector<Int2>& collisionPoints);

    Grid& _grid;
    const Int2 _gridSize;
    std::vector<const FigureDefinition*> _figureDefinitions;
    std::vector<Int2> _spawnPoints;
    std::shared_ptr<std::vector<Mat4>> _matrices;
    std::vector<int> _xPoints;
    const GameConfiguration& _configuration;
    std::vector<Int2> _collisionBlockRange;
    std::vector<Int2> _collisionPoints;
};

/// The world position of the cube of cell (x, y).
inline Vec3 CellPosition(Int2 cell) {
    return Vec3(float(cell.x), float(cell.y), -0.5f);
}

}  // namespace upshot
