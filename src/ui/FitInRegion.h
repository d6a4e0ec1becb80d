#pragma once
/// Shrinks a screen region's content to fit the region: the popup over the board keeps its whole
/// shape (rounded ends, all of its text) where the board is narrower than the popup, as beside
/// the HUD's column on a wide screen, instead of being cut at the board's edges. Never grows it.
/// It never shrinks the content's words below the screen's smallest readable text: where the
/// region is narrower still, the content is laid out narrower and taller instead, so its words
/// wrap onto more lines at a readable size.

#include <vector>

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class FitInRegion final : public Cloneable<FitInRegion, Behaviour> {
public:
    /// Reference pixels the content needs at its largest (an animation's overshoot included).
    Vec2 ContentSize{0, 0};
    /// The content's words: the content is not scaled below the size at which they read at the
    /// screen's smallest text size. None: the content shrinks as far as the region asks.
    Handle<Label> Words;
    /// The parts of the content laid out narrower (and taller by as much, up to what the region
    /// holds) where shrinking would make the words unreadable: the frame and the words' box.
    std::vector<Handle<RectTransform>> Reflowed;

protected:
    void Awake() override { Fit(); }
    void Update() override { Fit(); }

private:
    /// Scales the object (a UiRegion) so that the content fits the region's rectangle.
    void Fit();

    /// The sizes of the Reflowed parts as they were made, kept at the first fit.
    std::vector<Vec2> _madeSizes;
};

}  // namespace upshot
