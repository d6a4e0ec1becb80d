#pragma once
/// Shows that the drawing input refused something, so no touch vanishes silently: refused cells
/// flash (a drawing released too short, a cell the tutorial does not allow, a press while a turn
/// runs), and the cancellation strip lights up and says so while the pointer is in it.

#include <string>
#include <vector>

#include "input/DrawingController.h"
#include "platform/GameObject.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace upshot {

class DrawingFeedback final : public Cloneable<DrawingFeedback, Behaviour> {
public:
    /// The drawing controller whose refusals are shown; designer value.
    Handle<DrawingController> Drawing;
    /// Parent of the flash sprites (at the depth of the bands); designer value.
    ObjectHandle FlashPlane;
    /// Sprite, size (world units) and sorting order of one cell's flash; designer values.
    std::string FlashSprite = "cell-flash";
    Vec2 FlashSize{0.9f, 0.9f};
    int FlashSortingOrder = -8;
    /// Flash colour of refused cells, and of a press while a turn runs; designer values.
    Color RefusedColor{1, 0.3f, 0.35f, 0.6f};
    Color BusyColor{1, 1, 1, 0.3f};
    /// Seconds a flash takes to fade from its colour to nothing; designer value.
    float FlashDuration = 0.3f;
    /// The strip's sprite, its colour while the pointer is in it, and the label saying
    /// "cancel" (shown only then, placed over the strip); designer values.
    Handle<SpriteRenderer> Strip;
    Color StripLitColor{0.55f, 0.17f, 0.24f, 1};
    Handle<Label> StripLabel;
    /// The label that says in words why a drawing was refused, shown over the drawing area for
    /// `ReasonDuration` seconds (fading in its last third); designer values.
    Handle<Label> ReasonLabel;
    std::string ShortDrawingText = "4 connected cells";
    std::string TutorialCellText = "only the lit cells";
    float ReasonDuration = 1.6f;
    /// The words shown now ("" when none).
    std::string Reason() const;

    /// One flash on the board.
    struct Flash {
        Int2 Cell;
        RefusedInput Why;
        double Started;
        ObjectHandle Sprite;
    };
    /// The flashes still fading, oldest first.
    const std::vector<Flash>& Flashes() const { return _flashes; }
    /// Whether the strip is lit (the pointer is held over it).
    bool StripLit() const { return _stripLit; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnInputRefused(RefusedInput why, const std::vector<Int2>& cells);
    void StartFlash(Int2 cell, RefusedInput why);
    void UpdateStrip();
    void ShowReason(const std::string& text);
    void UpdateReason();

    std::vector<Flash> _flashes;
    bool _stripLit = false;
    Color _stripColor{1, 1, 1, 1};
    bool _subscribed = false;
    double _reasonShown = -1;
    size_t _reasonCells = 0;  // cells of the drawing when the words showed
    Color _reasonColor{1, 1, 1, 1};
};

}  // namespace upshot
