#pragma once
/// Keeps a panel's frame and its elements where the screen's arrangement wants them: where the
/// HUD stands in a column beside the board (a landscape or wide screen) and the screen has room
/// beside the column for it, a panel may have a shape of its own, wider and laid out across, so
/// that its words still read at the smallest text size on a short screen; elsewhere, and for
/// whatever has no such place, the panel as made.

#include <vector>

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class PanelPlaces final : public Cloneable<PanelPlaces, Behaviour> {
public:
    /// One rectangle of the panel (its frame or an element), in reference pixels from its
    /// anchor: as made, and beside the HUD's column.
    struct Place {
        Handle<RectTransform> Rect;
        Vec2 Position{0, 0}, Size{0, 0};
        Vec2 BesidePosition{0, 0}, BesideSize{0, 0};
    };
    std::vector<Place> Places;

protected:
    void Awake() override { Arrange(); }
    void Update() override { Arrange(); }

private:
    void Arrange();
};

}  // namespace upshot
