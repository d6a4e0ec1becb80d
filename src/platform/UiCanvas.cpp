#include "platform/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

float UiCanvas::Scale(Vec2 viewSize) {
    return std::max(0.0f, std::min(viewSize.x / ReferenceWidth, viewSize.y / ReferenceHeight));
}

Vec2 UiCanvas::FromViewPoint(Vec2 viewPoint, Vec2 viewSize) {
    const float scale = Scale(viewSize);
    if (!(scale > 0)) return {0, 0};
    return (viewPoint - viewSize * 0.5f) / scale;
}

namespace {

/// The nearest ancestor with a rectangle, or null when the element hangs off the canvas.
const GameObject* RectParent(const GameObject& go) {
    for (const Transform* p = go.GetTransform().Parent(); p; p = p->Parent())
        if (p->GetGameObject().GetComponent<RectTransform>()) return &p->GetGameObject();
    return nullptr;
}

}  // namespace

UiCanvas::Rect UiCanvas::RectOf(const GameObject& go, Vec2 viewSize) {
    const float s = Scale(viewSize);
    static const RectTransform kDefault;
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (!rt) rt = &kDefault;
    const Vec3 lossy = go.GetTransform().LossyScale();
    const Vec3 local = go.GetTransform().LocalScale();
    Vec2 parentCenter, parentSize, parentScale;
    if (const GameObject* parent = RectParent(go)) {
        const Rect pr = RectOf(*parent, viewSize);
        const Vec3 ps = parent->GetTransform().LossyScale();
        parentCenter = pr.center;
        parentSize = parent->GetComponent<RectTransform>()->SizeDelta * s;
        parentScale = Vec2(ps.x, ps.y);
    } else {
        // The canvas covers the view; scaled objects between it and the element scale the
        // element's offset too.
        parentCenter = viewSize * 0.5f;
        parentSize = viewSize;
        parentScale =
            Vec2(local.x != 0 ? lossy.x / local.x : 0, local.y != 0 ? lossy.y / local.y : 0);
    }
    Rect r;
    r.center =
        parentCenter + ((rt->Anchor - 0.5f) * parentSize + rt->AnchoredPosition * s) * parentScale;
    r.size = rt->SizeDelta * s * Vec2(std::fabs(lossy.x), std::fabs(lossy.y));
    return r;
}

}  // namespace upshot
