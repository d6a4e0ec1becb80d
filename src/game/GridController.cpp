/*
 * Runs the board's operations, most of them as coroutines over one grid that the caller owns.
 * Operations that move cubes write the new cells into the grid first and then spend frames moving
 * the objects, so the grid already holds the outcome while the picture catches up. Placement tests
 * candidate cells against the grid and hands accepted ones to the game manager; the drop-in then
 * works out the cells from which the bounce starts. The shot simulation fills that same collision
 * list, so its result must be used or copied before the next simulation or drop-in overwrites it.
 */
#include "game/GridController.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "effects/CubeController.h"
#include "framework/util/CollectionsExtensions.h"
#include "game/GameManager.h"
#include "game/Transformations.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/TimedFrames.h"

namespace upshot {

// The game manager's instance and its configuration must exist before this runs, and the grid and
// configuration must outlive the controller, which keeps references to both.
GridController::GridController(Grid& grid, Int2 gridSize, bool shouldStartTutorial)
    : _grid(grid),
      _gridSize(gridSize),
      _matrices(Transformations::Matrices()),
      _configuration(*GameManager::Instance()->Configuration) {
    // Pointers are kept so that shuffling them leaves the configuration's own order alone; the
    // tutorial looks figures up by index there. The configured list must not reallocate while the
    // controller lives.
    for (const FigureDefinition& f : _configuration.Figures) _figureDefinitions.push_back(&f);
    // The clamp keeps a negative width from turning into a huge unsigned size.
    _xPoints.resize(size_t(std::max(0, gridSize.x)));
    for (int x = 0; x < gridSize.x; ++x) _xPoints[size_t(x)] = x;
    _collisionBlockRange.assign(size_t(std::max(0, gridSize.x)), Int2(0, 0));
    _spawnPoints.reserve(8);
    if (shouldStartTutorial)
        SpawnTutorialFigures();
    else
        SpawnRandomFigures(8);
}

// --- placement -------------------------------------------------------------------------------

Int2 GridController::TransformPoint(Int2 point, const Mat4& matrix) const {
    return Transformations::TransformCell(matrix, point);
}

bool GridController::PointWithinGrid(Int2 point) const {
    return point.x >= 0 && point.x < _gridSize.x && point.y >= 0 && point.y < _gridSize.y;
}

// Stops at the first cell that is neither occupied in the grid nor listed in `additionalPoints`,
// which may be null. The list lets placement ask about cubes that are not in the grid yet.
bool GridController::CheckTetris(int y, const std::vector<Int2>* additionalPoints) const {
    for (int x = 0; x < _gridSize.x; ++x) {
        if (_grid.IsOccupied(x, y)) continue;
        if (additionalPoints && std::find(additionalPoints->begin(), additionalPoints->end(),
                                          Int2(x, y)) != additionalPoints->end())
            continue;
        return false;
    }
    return true;
}

// Tests one figure in one orientation at one anchor. Nothing is spawned unless every cell fits and
// no row would become full.
bool GridController::TrySpawnFigure(Int2 point, SpawnedObjects& spawnedObjects,
                                    const FigureDefinition& figure, const Mat4& matrix) {
    for (Int2 p : figure.Points) {
        // Offsets are subtracted, so a figure extends left of and below its anchor for positive
        // offsets: anchor (3, 9) with a transformed point (1, 1) gives cell (2, 8).
        const Int2 c = point - TransformPoint(p, matrix);
        if (!PointWithinGrid(c) || _grid.IsOccupied(c)) return false;
    }
    // `_spawnPoints` is scratch space shared by all attempts. It has to be empty here, which is
    // why both exits below clear it; a leftover cell would join the next figure.
    for (Int2 p : figure.Points) _spawnPoints.push_back(point - TransformPoint(p, matrix));
    int minY = INT_MAX, maxY = INT_MIN;
    for (Int2 c : _spawnPoints) {
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // Only rows the figure spans can become full through it. Refusing such a placement keeps enemy
    // figures from completing a row on their own.
    for (int y = minY; y <= maxY; ++y) {
        if (CheckTetris(y, &_spawnPoints)) {
            _spawnPoints.clear();
            return false;
        }
    }
    GameManager::Instance()->SpawnEnemyFigure(figure, _spawnPoints, spawnedObjects);
    _spawnPoints.clear();
    return true;
}

// Tries the figures and orientations in random order and stops at the first pair that fits. It
// returns false only after every pair has failed at this anchor.
bool GridController::TrySpawnFigure(Int2 point, SpawnedObjects& spawnedObjects) {
    CollectionsExtensions::Shuffle(_figureDefinitions);
    CollectionsExtensions::Shuffle(*_matrices);
    for (const FigureDefinition* figure : _figureDefinitions)
        for (const Mat4& matrix : *_matrices)
            if (TrySpawnFigure(point, spawnedObjects, *figure, matrix)) return true;
    return false;
}

Task GridController::SpawnRandomFigures(int count) {
    // Shuffled columns serve as anchors on the top row, each tried at most once, so a call places
    // no more figures than the board has columns.
    CollectionsExtensions::Shuffle(_xPoints);
    SpawnedObjects spawnedObjects;
    for (int i = 0; i < _gridSize.x; ++i) {
        const Int2 anchor(_xPoints[size_t(i)], _gridSize.y - 1);
        if (TrySpawnFigure(anchor, spawnedObjects)) {
            --count;
            if (count <= 0) co_return;
        }
    }
    // The drop-in must finish first: it fills `_collisionPoints`, which the bounce then takes by
    // value. The negative force makes the stacks dip downward.
    co_await AnimateEnemyFiguresSpawn(std::move(spawnedObjects), _collisionPoints);
    co_await AnimateCollision(_collisionPoints, -4.0f, 0.5f);
}

Task GridController::SpawnTutorialFigures() {
    SpawnedObjects spawnedObjects;
    const auto& matrices = *Transformations::Matrices();
    // The figures are placed in list order, and each must pass the same tests as a random one
    // against those already placed, including the refusal to complete a row.
    for (size_t i = 0; i < _configuration.TutorialFigures.size(); ++i) {
        const PredefinedFigure& p = _configuration.TutorialFigures[i];
        // `at` throws on an index outside the list; a negative one becomes a huge unsigned value
        // and is refused as well.
        const FigureDefinition& figure = _configuration.Figures.at(size_t(p.FigureDefIndex));
        const Mat4& matrix = matrices.at(size_t(p.MatrixIndex));
        if (!TrySpawnFigure(p.Offset, spawnedObjects, figure, matrix))
            throw std::runtime_error("Cannot spawn predefined figure " + std::to_string(i) + " (" +
                                     figure.Name + ")");
    }
    co_await AnimateEnemyFiguresSpawn(std::move(spawnedObjects), _collisionPoints);
    co_await AnimateCollision(_collisionPoints, -4.0f, 0.5f);
}

// --- the shot and row clearing -----------------------------------------------------------

int GridController::SimulateFigurePathUpwards(const std::vector<Int2>& figurePoints,
                                              std::vector<Int2>*& collisionPoints) {
    // The caller receives a pointer to the member list, not a copy, so the cells change with the
    // next simulation or drop-in.
    collisionPoints = &_collisionPoints;
    _collisionPoints.clear();
    if (_gridSize.y < 1) return -1;
    // Raises the whole figure one row at a time until some cell is blocked. With a figure cell at
    // (2, 1) and a cube at (2, 6), i = 5 is blocked, so the result is 4 steps and the collision
    // cell is (2, 5). A figure already blocked at i = 0 yields -1.
    for (int i = 0; i <= _gridSize.y; ++i) {
        for (Int2 p : figurePoints) {
            const Int2 moved(p.x, p.y + i);
            // Leaving the board counts as hitting its edge, so the top row's cell is reported.
            if (!PointWithinGrid(moved))
                _collisionPoints.emplace_back(p.x, _gridSize.y - 1);
            else if (_grid.IsOccupied(moved))
                _collisionPoints.emplace_back(p.x, p.y + i - 1);
        }
        if (!_collisionPoints.empty()) {
            const int steps = i - 1;
            // Adds the figure's remaining end cells, those with a free cell above. Cells stopped
            // by a cube were reported in the loop above and are passed over here.
            for (Int2 p : figurePoints) {
                const Int2 c(p.x, p.y + steps);
                const Int2 above(p.x, p.y + steps + 1);
                if (PointWithinGrid(above) && !_grid.IsOccupied(above))
                    _collisionPoints.push_back(c);
            }
            return steps;
        }
    }
    // Reached with an empty figure, which never collides; the list is then empty too.
    return -1;
}

// `points` and `gameObjects` run in parallel, so there must be a point for each object. Both are
// taken by value because the coroutine still needs them after the caller's own lists may be gone.
Routine GridController::MovePlayerFigure(std::vector<Int2> points, int steps,
                                         std::vector<ObjectHandle> gameObjects) {
    for (size_t i = 0; i < gameObjects.size(); ++i)
        _grid[Int2(points[i].x, points[i].y + steps)] = gameObjects[i];
    for (const float t : TimedFrames(_configuration.AscentDuration)) {
        const float a = Clamp01(_configuration.AscentOffsetCurve.Evaluate(t));
        for (size_t i = 0; i < gameObjects.size(); ++i) {
            // The handle is resolved again each frame, since a cube can be destroyed during the
            // flight.
            GameObject* cube = gameObjects[i].Get();
            if (!cube) continue;
            const Vec3 from = CellPosition(points[i]);
            const Vec3 to = CellPosition(Int2(points[i].x, points[i].y + steps));
            cube->GetTransform().SetPosition(from + (to - from) * a);
        }
        co_await NextFrame{};
    }
}

Routine GridController::CompleteTetris(int y) {
    // With 8 columns half is 4 and the order is 4, 3, 5, 2, 6, 1, 7, 0. The middle comes up twice
    // at i = 0, but its cell is empty the second time and is skipped without costing a frame.
    // Column 8 is caught by the range check.
    const int half = _gridSize.x / 2;
    for (int i = 0; i <= half; ++i) {
        for (int j : {-1, 1}) {
            const int x = half + j * i;
            if (x < 0 || x >= _gridSize.x) continue;
            GameObject* cube = _grid.CubeAt(x, y);
            if (!cube) continue;
            if (auto* cc = cube->GetComponent<CubeController>())
                cc->Fracture();
            else
                cube->GetEngine().Destroy(*cube);
            // The cell is emptied explicitly so that it reads as free whatever the fracture does
            // with the object afterwards.
            _grid(x, y) = ObjectHandle();
            co_await NextFrame{};
        }
    }
    AddSpringVelocity(y);
}

// --- descent, ascent, drop-in -------------------------------------------------------------

namespace {
/// Sets every moved cube between its old cell and `rows` rows away, at progress `a`.
void PlaceMovedCubes(const std::vector<std::pair<Int2, ObjectHandle>>& moved, float rows, float a) {
    // Each position is computed from the old cell rather than added to the current one, so no
    // error builds up over the frames. Cubes destroyed meanwhile are skipped.
    for (auto& [cell, handle] : moved)
        if (GameObject* cube = handle.Get())
            cube->GetTransform().SetPosition(CellPosition(cell) + Vec3(0, rows * a, 0));
}
}  // namespace

Routine GridController::MoveDownOneStep() {
    std::vector<std::pair<Int2, ObjectHandle>> moved;
    const int bottom = _configuration.DrawingAreaHeight;
    // Works from the lowest row up, so each row has been vacated before the one above drops into
    // it. With a drawing area of 4 and 10 rows, row 5 goes to 4, and so on up to 9 to 8, leaving
    // row 9 empty.
    for (int y = bottom; y <= _gridSize.y - 2; ++y) {
        for (int x = 0; x < _gridSize.x; ++x) {
            // Cubes in the lowest row above the drawing area have nowhere to go: they are removed
            // from the grid and destroyed instead of entering the area.
            if (y == bottom) {
                if (GameObject* cube = _grid.CubeAt(x, y)) {
                    _grid(x, y) = ObjectHandle();
                    cube->GetEngine().Destroy(*cube);
                }
            }
            if (GameObject* above = _grid.CubeAt(x, y + 1)) {
                ObjectHandle h(above);
                _grid(x, y + 1) = ObjectHandle();
                _grid(x, y) = h;
                // The old cell is recorded because the animation starts there; the grid already
                // holds the new one.
                moved.emplace_back(Int2(x, y + 1), h);
            }
        }
    }
    for (const float t : TimedFrames(_configuration.DescentDuration)) {
        PlaceMovedCubes(moved, -1, Clamp01(_configuration.DesentOffsetCurve.Evaluate(t)));
        co_await NextFrame{};
    }
}

Routine GridController::MoveUpOneStep(int maxHeight) {
    std::vector<std::pair<Int2, ObjectHandle>> moved;
    // Works downward from the cleared row, so each row is vacated before the one below rises. For
    // `maxHeight` 7 and a drawing area of 4, rows 6, 5 and 4 rise to 7, 6 and 5. `maxHeight` must
    // be a row of the grid.
    for (int y = maxHeight; y - 1 >= _configuration.DrawingAreaHeight; --y) {
        for (int x = 0; x < _gridSize.x; ++x) {
            GameObject* below = _grid.CubeAt(x, y - 1);
            // A cube rises only into a free cell, so in a column where the target is still
            // occupied nothing is overwritten.
            if (below && !_grid.IsOccupied(x, y)) {
                ObjectHandle h(below);
                _grid(x, y - 1) = ObjectHandle();
                _grid(x, y) = h;
                moved.emplace_back(Int2(x, y - 1), h);
            }
        }
    }
    for (const float t : TimedFrames(_configuration.DescentDuration)) {
        PlaceMovedCubes(moved, 1, Clamp01(_configuration.DesentOffsetCurve.Evaluate(t)));
        co_await NextFrame{};
    }
}

// `collisionPoints` is a reference held across frames, so the list must outlive the coroutine; the
// callers pass the member list.
Routine GridController::AnimateEnemyFiguresSpawn(SpawnedObjects spawnedObjects,
                                                 std::vector<Int2>& collisionPoints) {
    const float height = _configuration.SpawnHeight;
    for (const float t : TimedFrames(_configuration.SpawnDuration)) {
        const float a = Clamp01(_configuration.SpawnOffsetCurve.Evaluate(t));
        for (auto& [cell, handle] : spawnedObjects) {
            if (GameObject* cube = handle.Get()) {
                const Vec3 to = CellPosition(cell);
                const Vec3 from = to + Vec3(0, height, 0);
                cube->GetTransform().SetPosition(from + (to - from) * a);
            }
        }
        co_await NextFrame{};
    }
    // Puts the cubes exactly on their cells, whatever value the curve gave on the last frame.
    for (auto& [cell, handle] : spawnedObjects)
        if (GameObject* cube = handle.Get()) cube->GetTransform().SetPosition(CellPosition(cell));
    collisionPoints.clear();
    if (spawnedObjects.empty()) co_return;
    // Collects the undersides of the new figures. For cubes at (3, 9) and (3, 8), only (3, 8) is
    // reported, because the cell under the other belongs to the same batch. Cells on row 0 have
    // nothing below and are left out.
    for (auto& [cell, handle] : spawnedObjects) {
        const Int2 below(cell.x, cell.y - 1);
        if (!PointWithinGrid(below)) continue;
        const ObjectHandle& under = _grid[below];
        bool sameBatch = false;
        if (under.IsAlive())
            for (auto& [c2, h2] : spawnedObjects)
                if (h2 == under) sameBatch = true;
        if (sameBatch) continue;
        collisionPoints.push_back(cell);
    }
}

// --- collision bounce and wobble ----------------------------------------------------------

Routine GridController::AnimateCollision(std::vector<Int2> collisions, float force, float factor) {
    // An inverted range marks a column with no stack: min and max replace it on the first hit, and
    // the loop that lists the cubes runs zero times if it stays.
    for (Int2& r : _collisionBlockRange) r = Int2(INT_MAX, INT_MIN);
    for (Int2 c : collisions) {
        if (c.x < 0 || c.x >= _gridSize.x) continue;
        // Scans both ways from the collision cell to the ends of its run of cubes. With rows 5 to
        // 7 occupied and a collision at 6, top is 7 and bottom is 5. An empty cell gives top below
        // bottom and is dropped.
        int j = c.y;
        while (j < _gridSize.y && j >= 0 && _grid.IsOccupied(c.x, j)) ++j;
        const int top = j - 1;
        int i = c.y;
        while (i >= _configuration.DrawingAreaHeight && i < _gridSize.y && _grid.IsOccupied(c.x, i))
            --i;
        // A collision cell inside the drawing area (a shot that barely moved) would otherwise
        // start its stack below the area; the drawing area's cubes never bounce.
        const int bottom = std::max(i + 1, _configuration.DrawingAreaHeight);
        // A cell with no cube of its own above the drawing area (empty, or a run that ends
        // inside the area) must not widen the column's stack with empty rows.
        if (top < bottom) continue;
        Int2& range = _collisionBlockRange[size_t(c.x)];
        // Several collisions in one column merge into one range. It may span empty rows between
        // two runs; these move nothing but still count toward the stack's length.
        range.x = std::min(bottom, range.x);
        range.y = std::max(top, range.y);
    }
    struct Entry {
        ObjectHandle cube;
        int y;
    };
    // The handles and rows are copied out before the first wait, so the animation does not depend
    // on the grid or the shared range list while it runs.
    std::vector<std::pair<int, std::vector<Entry>>> blocks;
    blocks.reserve(size_t(_gridSize.x));
    for (int x = 0; x < _gridSize.x; ++x) {
        std::vector<Entry> list;
        const Int2 range = _collisionBlockRange[size_t(x)];
        for (int y = range.x; y <= range.y; ++y) list.push_back({_grid(x, y), y});
        blocks.emplace_back(x, std::move(list));
    }
    for (const float t : TimedFrames(_configuration.CollisionDuration)) {
        const float a = Clamp01(_configuration.CollisionCurve.Evaluate(t));
        const float b = _configuration.CompressionCurve.Evaluate(t);
        const float s = force >= 0 ? 1.0f : -1.0f;
        for (auto& [x, list] : blocks) {
            const int n = int(list.size());
            if (n == 0) continue;
            // Longer stacks move less. With force -4 and factor 0.5, 2 cubes give -0.5, 8 give
            // -0.25, and 20 give -0.125 through the lower bound of 0.25.
            const float amplitude = Clamp(std::fabs(force) / float(n), 0.25f, 1.0f) * s * factor;
            for (int k = 0; k < n; ++k) {
                GameObject* cube = list[size_t(k)].cube.Get();
                if (!cube) continue;
                Vec3 p(float(x), float(list[size_t(k)].y) + amplitude * a, -0.5f);
                // Counts rows from the leading end of the stack, the top for an upward force and
                // the bottom for a downward one. That cube gets no compression; with b = 0.1,
                // three cubes pushed up shift by 0.2, 0.1 and 0 from the bottom up.
                const int d = force >= 0 ? n - 1 - k : k;
                p.y += b * s * float(d);
                cube->GetTransform().SetPosition(p);
            }
        }
        co_await NextFrame{};
    }
    // Uses the rows recorded at the start, so cubes must keep their cells for the length of the
    // bounce.
    for (auto& [x, list] : blocks)
        for (Entry& e : list)
            if (GameObject* cube = e.cube.Get())
                cube->GetTransform().SetPosition(CellPosition(Int2(x, e.y)));
    for (Int2& r : _collisionBlockRange) r = Int2(0, 0);
}

void GridController::AddSpringVelocity(int targetHeight) {
    const float strength = _configuration.SpringStrength;
    const float distance = _configuration.SpringDistance;
    for (int y = 0; y < _gridSize.y; ++y) {
        for (int x = 0; x < _gridSize.x; ++x) {
            GameObject* cube = _grid.CubeAt(x, y);
            if (!cube) continue;
            const float dy = cube->GetTransform().Position().y - float(targetHeight);
            const float s = dy >= 0 ? 1.0f : -1.0f;
            // The kick fades linearly with distance and is zero from `SpringDistance` on, which
            // must be above zero. At distance 4, a cube 1 row away gets 0.75 of the strength. The
            // height comes from the object's current position, not from its cell.
            const float k = Clamp01(std::fabs(dy) / distance);
            const float r = EffectsRandom::Range(-0.1f, 0.1f);
            if (auto* cc = cube->GetComponent<CubeController>())
                cc->SpringSimulator3D.AddVelocity(Vec3((1 - k) * r, (1 - k) * s * strength, 0));
        }
    }
}

}  // namespace upshot
