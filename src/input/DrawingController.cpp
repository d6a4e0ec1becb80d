/*
 * Follows the pointer frame by frame and grows one drawing from it. Update decides whether a
 * drawing starts, goes on or ends; Draw maps pointer samples to cells, and EnterCell takes or
 * refuses them one at a time. Accepted cells and their temporary cubes go into two lists in the
 * same order, and EndDrawing hands both on or fades the cubes, then resets the drawing's state.
 * Awake has to run first, since it sets the camera, plane and grid size used here.
 */
#include "input/DrawingController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/ScaleAnimator.h"
#include "game/GameManager.h"
#include "platform/Engine.h"

namespace upshot {

void DrawingController::Awake() {
    _camera = Handle<Camera>(Camera::Main());
    _plane = Plane(Vec3(0, 0, -1), 0);
    _gridSize = GameManager::Instance()->Configuration->GridSize;
}

void DrawingController::Update() {
    const InputState& input = GetGameObject().GetEngine().BoardInput();
    // The lock is tested before CanDraw, so even a four-cell drawing is dropped here, and a press
    // under the lock is not reported as Busy.
    if (InputLocked) {
        if (_isDrawing) EndDrawing(false);
        return;
    }
    if (CanDraw) {
        // Only a fresh press starts a drawing: after a cancel in the strip, a pointer still held
        // draws nothing until it is pressed again.
        if (input.PointerPressed) _isDrawing = true;
        if (input.PointerHeld) {
            if (_isDrawing) Draw();
        } else if (input.PointerReleased) {
            // The samples of the frame up to the release still draw: a quick last move counts.
            if (_isDrawing) Draw();
            // Draw may have cancelled the drawing itself, so _isDrawing is tested again to avoid
            // reporting it twice.
            if (_isDrawing && _inDrift) {
                // Released in the strip's tolerance: the finger meant the strip.
                Refuse(RefusedInput::Cancelled, _drawnPoints);
                EndDrawing(false);
            }
            // After the cancel above the lists are already empty, so this second call neither
            // spawns a figure nor reports a short drawing.
            EndDrawing(true);
        }
    } else {
        // Losing CanDraw in mid-drawing counts as a release: four cells are handed over, fewer end
        // as a short drawing.
        if (_isDrawing) EndDrawing(true);
        if (input.PointerPressed) {
            Int2 cell;
            if (ScreenToCell(PressPosition(input), input.ScreenSize, cell))
                Refuse(RefusedInput::Busy, {cell});
            else
                Refuse(RefusedInput::Busy, {});
        }
    }
}

Vec2 DrawingController::PressPosition(const InputState& input) {
    return input.PointerPressed && !input.PointerPath.empty() ? input.PointerPath.front()
                                                              : input.PointerPosition;
}

void DrawingController::Refuse(RefusedInput why, const std::vector<Int2>& cells) const {
    if (!InputRefused.Empty()) InputRefused.Raise(why, cells);
}

bool DrawingController::RefusedByTutorial(Int2 point) const {
    GameManager* gm = GameManager::Instance();
    // Cells above the drawing area or off the grid give false, because they are refused outside
    // the tutorial too.
    if (!gm->IsTutorial() || point.y >= gm->Configuration->DrawingAreaHeight) return false;
    if (!PointWithinGrid(point)) return false;
    const auto& allowed = gm->Configuration->TutorialAllowedDrawPoints;
    return std::find(allowed.begin(), allowed.end(), point) == allowed.end();
}

bool DrawingController::ScreenToPoint(Vec2 pixel, Vec2 screenSize, Vec2& point) const {
    const Camera* camera = _camera.Get();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(pixel, screenSize);
    float enter = 0;
    if (!_plane.Raycast(ray, enter)) return false;
    const Vec3 hit = ray.GetPoint(enter);
    point = Vec2(hit.x, hit.y);
    return true;
}

bool DrawingController::ScreenToCell(Vec2 pixel, Vec2 screenSize, Int2& cell) const {
    Vec2 point;
    if (!ScreenToPoint(pixel, screenSize, point)) return false;
    // Cells are centred on whole numbers: the point (2.4, 0.6) belongs to cell (2, 1).
    cell = {RoundHalfEven(point.x), RoundHalfEven(point.y)};
    return true;
}

std::vector<Int2> DrawingController::CellsAlong(Vec2 from, Vec2 to) {
    // A walk over the cells the segment crosses (cell (x, y) spans x +- 0.5, y +- 0.5), one
    // edge at a time, so consecutive cells always share an edge as a finger's path would. At an
    // exact corner the column changes first.
    const Int2 start(RoundHalfEven(from.x), RoundHalfEven(from.y));
    const Int2 end(RoundHalfEven(to.x), RoundHalfEven(to.y));
    std::vector<Int2> cells{start};
    const Vec2 d = to - from;
    const int stepX = end.x > start.x ? 1 : -1, stepY = end.y > start.y ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    // Gives the fraction of the segment at which it leaves the first cell. From x = 0.2 to 2.2
    // that is (0 + 0.5 - 0.2) / 2 = 0.15, and the next column edge follows 1 / 2 later, at 0.65.
    const auto firstCrossing = [](float p, int cell, int step, float delta) {
        if (delta == 0) return std::numeric_limits<float>::infinity();
        return (float(cell) + 0.5f * float(step) - p) / delta;
    };
    float tx = end.x != start.x ? firstCrossing(from.x, start.x, stepX, d.x) : inf;
    float ty = end.y != start.y ? firstCrossing(from.y, start.y, stepY, d.y) : inf;
    const float dtx = d.x != 0 ? std::abs(1.0f / d.x) : inf;
    const float dty = d.y != 0 ? std::abs(1.0f / d.y) : inf;
    Int2 c = start;
    // The number of moves is fixed by the two end cells, so rounding errors in the fractions can
    // change the path's order but not its end.
    const int steps = std::abs(end.x - start.x) + std::abs(end.y - start.y);
    for (int i = 0; i < steps; ++i) {
        // An axis that has reached its end cell is not moved again, whatever its next crossing
        // says.
        const bool moveX = c.y == end.y || (c.x != end.x && tx <= ty);
        if (moveX) {
            c.x += stepX;
            tx += dtx;
        } else {
            c.y += stepY;
            ty += dty;
        }
        cells.push_back(c);
    }
    return cells;
}

void DrawingController::Draw() {
    const InputState& input = GetGameObject().GetEngine().BoardInput();
    std::vector<Vec2> samples = input.PointerPath;
    if (samples.empty()) samples.push_back(input.PointerPosition);
    for (Vec2 pixel : samples) {
        Vec2 point;
        // A sample that misses the plane is skipped without touching _lastPoint, so the next hit
        // is joined to the last good one.
        if (!ScreenToPoint(pixel, input.ScreenSize, point)) continue;
        const Int2 cell(RoundHalfEven(point.x), RoundHalfEven(point.y));
        // Within the tolerance the strip does not cancel yet: a finger that drifts a little
        // into it and comes back keeps its drawing.
        const int raisedRow = RoundHalfEven(point.y + std::max(0.0f, DrawingCancellationTolerance));
        // With a zone height of 1 and a tolerance of 0.5, y = 0.2 is raised to 0.7, row 1, and the
        // drawing goes on; y = -0.2 becomes 0.3, row 0, and cancels.
        if (float(raisedRow) < DrawingCancellationZoneHeight) {
            // Reported before EndDrawing, which clears the very list the event carries.
            Refuse(RefusedInput::Cancelled, _drawnPoints);
            EndDrawing(false);
            return;
        }
        // Overwritten by each sample, so coming back above the strip clears it and only the last
        // position counts at release.
        _inDrift = float(cell.y) < DrawingCancellationZoneHeight;
        // The cells between the previous sample and this one, as the finger passed them.
        const std::vector<Int2> cells =
            _hasLastPoint ? CellsAlong(_lastPoint, point) : std::vector<Int2>{cell};
        _lastPoint = point;
        _hasLastPoint = true;
        // A segment starts in the cell where the previous one ended, so that cell is skipped if it
        // was already entered. Strip cells never become _pointerCell; after a dip from (2, 1) to
        // (2, 0) and back, (2, 1) is entered again but does not count as new.
        for (size_t i = _hasPointerCell && !cells.empty() && cells.front() == _pointerCell ? 1 : 0;
             i < cells.size(); ++i)
            if (float(cells[i].y) >= DrawingCancellationZoneHeight) EnterCell(cells[i]);
    }
}

void DrawingController::EnterCell(Int2 cell) {
    // Must be worked out before _pointerCell is overwritten on the next line.
    const bool newCell = !_hasPointerCell || cell != _pointerCell;
    _pointerCell = cell;
    _hasPointerCell = true;
    GameManager* gm = GameManager::Instance();
    if (TryAddPoint(cell)) {
        _spawnedCubes.push_back(gm->SpawnTemporaryBlock(cell, CubeDrawingMaterial));
        UpdateTargetSprite();
        _refusedCell.reset();
        if (!CellAddedEvent.Empty()) CellAddedEvent.Raise(cell, int(_drawnPoints.size()));
        return;
    }
    if (RefusedByTutorial(cell)) {
        if (_refusedCell != cell) Refuse(RefusedInput::TutorialCell, {cell});
        _refusedCell = cell;
    } else {
        // Forgetting the refused cell here lets a later return to it be reported again.
        _refusedCell.reset();
    }
    // A new cell of the drawing area that the drawing cannot take.
    if (newCell && cell.y < gm->Configuration->DrawingAreaHeight && PointWithinGrid(cell) &&
        std::find(_drawnPoints.begin(), _drawnPoints.end(), cell) == _drawnPoints.end()) {
        // Moving back over a cell already drawn is not a refusal, whereas a cell the tutorial
        // forbids raises this event as well as InputRefused.
        if (!CellRefusedEvent.Empty()) CellRefusedEvent.Raise(cell);
    }
}

bool DrawingController::PointWithinGrid(Int2 point) const {
    return point.x >= 0 && point.x < _gridSize.x && point.y >= 0 && point.y < _gridSize.y;
}

// Changes the list only once every check has passed. The first cell needs no neighbour; later ones
// may touch any drawn cell, not just the last, so branching shapes are possible.
bool DrawingController::TryAddPoint(Int2 point) {
    GameManager* gm = GameManager::Instance();
    const GameConfiguration& config = *gm->Configuration;
    if (point.y >= config.DrawingAreaHeight) return false;
    if (!PointWithinGrid(point)) return false;
    if (int(_drawnPoints.size()) >= MaxPoints) return false;
    if (gm->IsTutorial()) {
        const auto& allowed = config.TutorialAllowedDrawPoints;
        if (std::find(allowed.begin(), allowed.end(), point) == allowed.end()) return false;
    }
    if (!_drawnPoints.empty()) {
        bool touches = false;
        // A distance of 1 means a shared edge; a diagonal neighbour is about 1.41 away and does
        // not count. The same cell, at distance 0, passes here and is caught by the search below.
        for (Int2 p : _drawnPoints)
            if (glm::distance(Vec2(p), Vec2(point)) <= 1.0f) touches = true;
        if (!touches) return false;
    }
    if (std::find(_drawnPoints.begin(), _drawnPoints.end(), point) != _drawnPoints.end())
        return false;
    // A cell still holding a block (left in the drawing area after a clear above it) cannot be
    // drawn over: the figure's flight would start inside that block.
    if (gm->GridObjects.IsOccupied(point)) return false;
    _drawnPoints.push_back(point);
    return true;
}

void DrawingController::UpdateTargetSprite() {
    GameManager* gm = GameManager::Instance();
    SpriteRenderer* sprite = gm->TargetColumnsSpriteRenderer.Get();
    if (!sprite) return;
    // Relies on at least one drawn cell, which holds because EnterCell calls this just after
    // adding one.
    float minX = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max();
    for (Int2 p : _drawnPoints) {
        minX = std::min(minX, float(p.x));
        maxX = std::max(maxX, float(p.x));
    }
    Transform& t = sprite->GetTransform();
    const Vec3 pos = t.LocalPosition();
    // For columns 1 to 3 the centre is 1 + 2 * 0.5 = 2, and the y scale below becomes (3 - 1 + 1)
    // * 0.5 = 1.5.
    t.SetLocalPosition(Vec3(minX + (maxX - minX) * 0.5f, pos.y, 0.0f));
    const Vec3 scale = t.LocalScale();
    t.SetLocalScale(Vec3(scale.x, (maxX - minX + 1.0f) * 0.5f, 1.0f));
    sprite->GetGameObject().SetActive(true);
}

void DrawingController::EndDrawing(bool spawn) {
    GameManager* gm = GameManager::Instance();
    if (spawn && int(_drawnPoints.size()) == MaxPoints) {
        // Copies are handed over because both lists are cleared at the end of this method.
        gm->SpawnPlayerFigure(std::vector<Int2>(_drawnPoints),
                              std::vector<ObjectHandle>(_spawnedCubes));
        if (!gm->DrawnFigureEvent.Empty()) gm->DrawnFigureEvent.Raise();
    } else {
        // A release that took no cell stays silent, and with spawn false the caller reports the
        // reason itself, if at all.
        if (spawn && !_drawnPoints.empty()) Refuse(RefusedInput::ShortDrawing, _drawnPoints);
        if (!_drawnPoints.empty() && !DrawingCancelledEvent.Empty()) DrawingCancelledEvent.Raise();
        for (ObjectHandle& cube : _spawnedCubes) {
            GameObject* go = cube.Get();
            if (!go) continue;
            if (auto* animator = go->GetComponent<ScaleAnimator>()) {
                animator->Factor = 1;
                animator->Duration = gm->Configuration->CubeDespawnDuration;
                animator->RandomVariation = 0;
                animator->FadeOut();
            }
        }
    }
    _isDrawing = false;
    _refusedCell.reset();
    _hasPointerCell = false;
    // Without this reset the next drawing's first sample would be joined to the end of this one by
    // a line of cells.
    _hasLastPoint = false;
    _inDrift = false;
    _drawnPoints.clear();
    _spawnedCubes.clear();
    if (SpriteRenderer* sprite = gm->TargetColumnsSpriteRenderer.Get())
        sprite->GetGameObject().SetActive(false);
}

}  // namespace upshot
