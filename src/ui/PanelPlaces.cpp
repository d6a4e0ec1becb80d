#include "ui/PanelPlaces.h"

#include "platform/Engine.h"
#include "platform/ScreenLayout.h"

namespace upshot {

void PanelPlaces::Arrange() {
    const Engine& engine = GetGameObject().GetEngine();
    const ScreenLayout* layout = engine.LayoutFor(engine.Input().ScreenSize);
    const bool beside = layout && layout->PanelsAcross;
    for (const Place& place : Places) {
        RectTransform* rect = place.Rect.Get();
        if (!rect) continue;
        const Vec2 at = beside ? place.BesidePosition : place.Position;
        const Vec2 size = beside ? place.BesideSize : place.Size;
        // Written only when it moves: a caption under it lays out again when its box changes.
        if (rect->AnchoredPosition != at) rect->AnchoredPosition = at;
        if (rect->SizeDelta != size) rect->SizeDelta = size;
    }
}

}  // namespace upshot
