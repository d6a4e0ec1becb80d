#pragma once
/// Turns the primary pointer into a drawing of up to four connected cells in the drawing area:
/// a temporary cube per accepted cell, a highlight over the covered columns, cancellation in the
/// strip below the drawing area, and the hand-off of a finished four-cell drawing to the turn.

#include <vector>

#include "platform/Camera.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

class DrawingController final : public Cloneable<DrawingController, Behaviour> {
public:
    MaterialRef CubeDrawingMaterial;
    bool CanDraw = false;
    float DrawingCancellationZoneHeight = 1.0f;
    static constexpr int MaxPoints = 4;

    /// A cell joined the drawing: the cell and how many the drawing now has.
    Event<Int2, int> CellAddedEvent;
    /// The pointer moved onto a cell of the drawing area that the drawing cannot take (not
    /// touching it, a fifth cell, a block in it, outside the tutorial's cells).
    Event<Int2> CellRefusedEvent;
    /// A drawing of fewer than four cells ended (released early or cancelled in the strip).
    Event<> DrawingCancelledEvent;

    bool IsDrawing() const { return _isDrawing; }
    const std::vector<Int2>& DrawnPoints() const { return _drawnPoints; }
    const std::vector<ObjectHandle>& SpawnedCubes() const { return _spawnedCubes; }

    /// The cell under a screen point, or false when the ray misses the drawing plane.
    bool ScreenToCell(Vec2 pixel, Vec2 screenSize, Int2& cell) const;

protected:
    void Awake() override;
    void Update() override;

private:
    void Draw();
    void EndDrawing(bool spawn);
    bool TryAddPoint(Int2 point);
    bool PointWithinGrid(Int2 point) const;
    void UpdateTargetSprite();

    Int2 _gridSize{0, 0};
    Handle<Camera> _camera;
    Plane _plane;
    bool _isDrawing = false;
    // The cell the pointer was last over while drawing, so a refusal is told once per cell.
    Int2 _pointerCell{0, 0};
    bool _hasPointerCell = false;
    std::vector<Int2> _drawnPoints;
    std::vector<ObjectHandle> _spawnedCubes;
};

}  // namespace upshot
