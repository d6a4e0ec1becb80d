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
    float fit = 1;
    if (needed.x > 0 && room.x > 0) fit = std::min(fit, room.x / needed.x);
    if (needed.y > 0 && room.y > 0) fit = std::min(fit, room.y / needed.y);
    go.GetTransform().SetLocalScale(Vec3(fit, fit, 1));
}

}  // namespace upshot
