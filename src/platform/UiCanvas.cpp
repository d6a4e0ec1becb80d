#include "platform/UiCanvas.h"

#include <algorithm>

namespace upshot {

float UiCanvas::Scale(Vec2 viewSize) {
    return std::max(0.0f, std::min(viewSize.x / ReferenceWidth, viewSize.y / ReferenceHeight));
}

Vec2 UiCanvas::FromViewPoint(Vec2 viewPoint, Vec2 viewSize) {
    const float scale = Scale(viewSize);
    if (!(scale > 0)) return {0, 0};
    return (viewPoint - viewSize * 0.5f) / scale;
}

}  // namespace upshot
