/*
 * Computes the view rectangle inside a drawable, which ToView then uses to flip and shift window
 * points into the coordinates Contains tests.
 */
#include "platform/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace upshot::render {

Letterbox Letterbox::Fit(int drawableWidth, int drawableHeight, float aspect) {
    Letterbox box;
    box.drawableWidth = std::max(drawableWidth, 0);
    box.drawableHeight = std::max(drawableHeight, 0);
    // The negated test also catches a NaN aspect; the view then stays empty and Contains is false
    // for every point.
    if (box.drawableWidth == 0 || box.drawableHeight == 0 || !(aspect > 0)) return box;
    const float drawableAspect = float(box.drawableWidth) / float(box.drawableHeight);
    if (drawableAspect > aspect) {
        // Wider than the view: bars left and right.
        box.height = box.drawableHeight;
        // 1920 x 1080 at 9:16 gives 607.5, rounded to 608, so x becomes 656; the clamp keeps at
        // least one pixel.
        box.width = std::clamp(int(std::lround(float(box.height) * aspect)), 1, box.drawableWidth);
    } else {
        box.width = box.drawableWidth;
        box.height = std::clamp(int(std::lround(float(box.width) / aspect)), 1, box.drawableHeight);
    }
    box.x = (box.drawableWidth - box.width) / 2;
    box.y = (box.drawableHeight - box.height) / 2;
    return box;
}

Letterbox Letterbox::Whole(int drawableWidth, int drawableHeight) {
    Letterbox box;
    box.drawableWidth = box.width = std::max(drawableWidth, 0);
    box.drawableHeight = box.height = std::max(drawableHeight, 0);
    return box;
}

Vec2 Letterbox::ToView(Vec2 p) const {
    // y is the bar below the view, so it comes off after the flip.
    return {p.x - float(x), float(drawableHeight) - p.y - float(y)};
}

bool Letterbox::Contains(Vec2 p) const {
    return p.x >= 0 && p.y >= 0 && p.x < float(width) && p.y < float(height);
}

}  // namespace upshot::render
