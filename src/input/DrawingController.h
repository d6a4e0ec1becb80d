#pragma once
/// Turns the primary pointer into a drawing of up to four connected cells in the drawing area:
/// a temporary cube per accepted cell, a highlight over the covered columns, cancellation in the
/// strip below the drawing area, and the hand-off of a finished four-cell drawing to the turn.

#include <optional>
#include <vector>

#include "platform/Camera.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Rendering.h"

namespace upshot {

/// Why the drawing input took nothing from the player.
enum class RefusedInput {
    ShortDrawing,  ///< released with one to three cells: the cells fade out, no turn starts
    TutorialCell,  ///< a cell the tutorial does not allow, entered while drawing
    Cancelled,     ///< the pointer went into the cancellation strip
    Busy,          ///< a press while drawing is off (a turn runs)
};

class DrawingController final : public Cloneable<DrawingController, Behaviour> {
public:
    MaterialRef CubeDrawingMaterial;
    bool CanDraw = false;
    float DrawingCancellationZoneHeight = 1.0f;
    /// Rows of the cancellation strip that a drawing finger may drift into and come back from
    /// without cancelling; a release there still cancels. 0: the strip cancels at once.
    float DrawingCancellationTolerance = 0.0f;
    /// Set while a panel lies over the board: the pointer belongs to the panel, and a drawing
    /// in progress is cancelled. Independent of CanDraw, which guards the turn.
    bool InputLocked = false;
    static constexpr int MaxPoints = 4;

    /// Raised when input is refused, with the cells concerned: the drawing's cells (short
    /// drawing, cancellation), the refused cell (tutorial) or the pressed cell (busy; none when
    /// the press misses the drawing plane). A refused tutorial cell is reported once each time
    /// the pointer enters it.
    Event<RefusedInput, const std::vector<Int2>&> InputRefused;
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
    /// The point of the drawing plane (world x, y) under a screen point; false on a miss.
    bool ScreenToPoint(Vec2 pixel, Vec2 screenSize, Vec2& point) const;
    /// The cells the segment from `from` to `to` (world x, y) crosses, in order, from the cell
    /// of `from` to the cell of `to`, each sharing an edge with the one before.
    static std::vector<Int2> CellsAlong(Vec2 from, Vec2 to);
    /// Where this frame's press happened (its first pointer sample).
    static Vec2 PressPosition(const InputState& input);

protected:
    void Awake() override;
    void Update() override;

private:
    void Draw();
    /// The pointer entered `cell` while drawing: take it, or tell why not.
    void EnterCell(Int2 cell);
    void EndDrawing(bool spawn);
    bool TryAddPoint(Int2 point);
    /// Whether the tutorial alone keeps `point` out of the drawing.
    bool RefusedByTutorial(Int2 point) const;
    void Refuse(RefusedInput why, const std::vector<Int2>& cells) const;
    bool PointWithinGrid(Int2 point) const;
    void UpdateTargetSprite();

    Int2 _gridSize{0, 0};
    Handle<Camera> _camera;
    Plane _plane;
    bool _isDrawing = false;
    // The cell the pointer was last over while drawing, so a refusal is told once per cell.
    Int2 _pointerCell{0, 0};
    bool _hasPointerCell = false;
    // The drawing-plane point of the previous pointer sample, to fill in the cells between.
    Vec2 _lastPoint{0, 0};
    bool _hasLastPoint = false;
    // The last sample lay in the strip's tolerance.
    bool _inDrift = false;
    std::vector<Int2> _drawnPoints;
    std::vector<ObjectHandle> _spawnedCubes;
    /// The refused cell the pointer was last over, so it is reported once per entry.
    std::optional<Int2> _refusedCell;
};

}  // namespace upshot
