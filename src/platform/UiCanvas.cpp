/*
 * Turns the anchors, offsets and sizes of interface elements into rectangles in view pixels.
 * RectOf asks the engine for its layout of the view and passes it to RectIn, which resolves the
 * nearest ancestor with a rectangle or region first and places the element inside that; the
 * recursion ends at a region or at the canvas itself. Nothing computed is cached, so a result
 * reflects the transforms as they are at the call.
 */
#include "platform/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenLayout.h"
#include "platform/Ui.h"

namespace upshot {

float UiCanvas::Scale(Vec2 viewSize, const ScreenLayout* layout) {
    if (layout) return layout->UiScale;
    // The tighter axis decides, so the whole canvas fits: a 540 x 1920 view gives min(0.5, 1) =
    // 0.5.
    return std::max(0.0f, std::min(viewSize.x / ReferenceWidth, viewSize.y / ReferenceHeight));
}

Vec2 UiCanvas::FromViewPoint(Vec2 viewPoint, Vec2 viewSize, const ScreenLayout* layout) {
    const float scale = Scale(viewSize, layout);
    // Guards the division below; written negated so that a NaN scale is caught too.
    if (!(scale > 0)) return {0, 0};
    // In a 540 x 960 view (scale 0.5) the point (270, 580) gives (0, 100) / 0.5 = (0, 200).
    return (viewPoint - viewSize * 0.5f) / scale;
}

namespace {

/// The nearest ancestor with a rectangle or a region, or null when the element hangs off the
/// canvas.
const GameObject* RectParent(const GameObject& go) {
    for (const Transform* p = go.GetTransform().Parent(); p; p = p->Parent()) {
        const GameObject& o = p->GetGameObject();
        if (o.GetComponent<RectTransform>() || o.GetComponent<UiRegion>()) return &o;
    }
    return nullptr;
}

UiCanvas::Rect RegionRect(const ScreenLayout* layout, UiRegion::Area area, Vec2 viewSize) {
    if (!layout) return {viewSize * 0.5f, viewSize};  // every region is the whole canvas
    ScreenRect r{{0, 0}, viewSize};
    switch (area) {
        case UiRegion::Area::Screen:
            break;
        case UiRegion::Area::Safe:
            r = layout->Safe;
            break;
        case UiRegion::Area::Board:
            r = layout->Board;
            break;
        case UiRegion::Area::Top:
            r = layout->Top;
            break;
        case UiRegion::Area::Bottom:
            r = layout->Bottom;
            break;
        case UiRegion::Area::Panels:
            r = layout->Panels;
            break;
    }
    // A strip whose edges have crossed gets size zero, not a negative one.
    return {r.Center(), glm::max(r.Size(), Vec2(0, 0))};
}

UiCanvas::Rect RectIn(const GameObject& go, Vec2 viewSize, const ScreenLayout* layout) {
    // A region takes its place from the layout alone: its own RectTransform and its ancestors are
    // ignored.
    if (const UiRegion* region = go.GetComponent<UiRegion>())
        return RegionRect(layout, region->Region, viewSize);
    const float s = UiCanvas::Scale(viewSize, layout);
    static const RectTransform kDefault;
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (!rt) rt = &kDefault;
    const Vec3 lossy = go.GetTransform().LossyScale();
    const Vec3 local = go.GetTransform().LocalScale();
    Vec2 parentCenter, parentSize, parentScale;
    if (const GameObject* parent = RectParent(go)) {
        const UiCanvas::Rect pr = RectIn(*parent, viewSize, layout);
        const Vec3 ps = parent->GetTransform().LossyScale();
        parentCenter = pr.center;
        parentScale = Vec2(ps.x, ps.y);
        if (parent->GetComponent<UiRegion>())
            // The region's own size, before the scales above it, as a canvas's would be.
            parentSize = Vec2(ps.x != 0 ? pr.size.x / std::fabs(ps.x) : 0,
                              ps.y != 0 ? pr.size.y / std::fabs(ps.y) : 0);
        else
            parentSize = parent->GetComponent<RectTransform>()->SizeDelta * s;
    } else {
        // The canvas covers the view; scaled objects between it and the element scale the
        // element's offset too.
        parentCenter = viewSize * 0.5f;
        parentSize = viewSize;
        // Dividing out the element's own scale leaves that of its ancestors: lossy 1 with local
        // 0.5 gives 2. A zero local scale gives 0, which drops the offset.
        parentScale =
            Vec2(local.x != 0 ? lossy.x / local.x : 0, local.y != 0 ? lossy.y / local.y : 0);
    }
    UiCanvas::Rect r;
    // Anchor (0.5, 1) with position (0, -100) in a 1080 x 1920 canvas at scale 1 gives (540, 960)
    // + (0, 960 - 100) = (540, 1820).
    r.center =
        parentCenter + ((rt->Anchor - 0.5f) * parentSize + rt->AnchoredPosition * s) * parentScale;
    // Replaces the anchored centre, keeping AnchoredPosition as an offset from the projected
    // point. Without a layout or a main camera the anchored centre stands.
    if (layout)
        if (const UiWorldAnchor* anchor = go.GetComponent<UiWorldAnchor>())
            if (const Camera* camera = Camera::MainOf(go.GetEngine()))
                r.center = camera->WorldToScreenPoint(anchor->World, viewSize) +
                           rt->AnchoredPosition * s * parentScale;
    // A mirrored element has a negative scale; Rect::Contains needs a size that is not negative.
    r.size = rt->SizeDelta * s * Vec2(std::fabs(lossy.x), std::fabs(lossy.y));
    return r;
}

}  // namespace

UiCanvas::Rect UiCanvas::RectOf(const GameObject& go, Vec2 viewSize) {
    return RectIn(go, viewSize, go.GetEngine().LayoutFor(viewSize));
}

UiCanvas::Rect UiCanvas::TouchRectOf(const GameObject& go, Vec2 viewSize) {
    Rect r = RectOf(go, viewSize);
    // Only ever grows, each axis by itself: with a minimum of 88, a 40 x 120 face becomes 88 x
    // 120.
    if (const ScreenLayout* layout = go.GetEngine().LayoutFor(viewSize))
        r.size = glm::max(r.size, Vec2(layout->MinTouchPixels));
    return r;
}

}  // namespace upshot
