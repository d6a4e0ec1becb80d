#include "ui/FitInRegion.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/UiCanvas.h"

namespace upshot {

void FitInRegion::Fit() {
    GameObject& go = GetGameObject();
    const Engine& engine = go.GetEngine();
    const Vec2 view = engine.Input().ScreenSize;
    const Vec2 needed = ContentSize * UiCanvas::Scale(view, engine.LayoutFor(view));
    // The region's rectangle is the layout's, whatever the object's own scale.
    const Vec2 room = UiCanvas::RectOf(go, view).size;
    // A pixel to spare: content fitted to the exact width would be left to the rounding of the
    // region's clip, which may cut a sliver off its edge.
    float fit = 1;
    if (needed.x > 0 && room.x > 1) fit = std::min(fit, (room.x - 1) / needed.x);
    if (needed.y > 0 && room.y > 1) fit = std::min(fit, (room.y - 1) / needed.y);
    go.GetTransform().SetLocalScale(Vec3(fit, fit, 1));
}

}  // namespace upshot
