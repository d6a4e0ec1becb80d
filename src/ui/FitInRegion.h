#pragma once
/// Shrinks a screen region's content to fit the region: the popup over the board keeps its whole
/// shape (rounded ends, all of its text) where the board is narrower than the popup, as beside
/// the HUD's column on a wide screen, instead of being cut at the board's edges. Never grows it.

#include "platform/GameObject.h"

namespace upshot {

class FitInRegion final : public Cloneable<FitInRegion, Behaviour> {
public:
    /// Reference pixels the content needs at its largest (an animation's overshoot included).
    Vec2 ContentSize{0, 0};

protected:
    void Awake() override { Fit(); }
    void Update() override { Fit(); }

private:
    /// Scales the object (a UiRegion) so that the content fits the region's rectangle.
    void Fit();
};

}  // namespace upshot
