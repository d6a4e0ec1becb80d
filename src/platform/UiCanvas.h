#pragma once
/// The user interface's reference canvas: RectTransform values are reference pixels of a
/// 1080 x 1920 portrait canvas, which the window backend fits whole into the view, scaled
/// evenly and centred. Behaviours that place UI elements at a point of the view convert here.

#include "platform/Math.h"

namespace upshot {

class UiCanvas {
public:
    static constexpr float ReferenceWidth = 1080;
    static constexpr float ReferenceHeight = 1920;

    /// View pixels per reference pixel in a view of `viewSize` pixels; 0 for an empty view.
    static float Scale(Vec2 viewSize);
    /// A point of a view of `viewSize` pixels (origin at the bottom left) as an offset from the
    /// canvas centre in reference pixels: the anchored position that puts an element anchored
    /// at the centre on that point. (0, 0) for an empty view.
    static Vec2 FromViewPoint(Vec2 viewPoint, Vec2 viewSize);
};

}  // namespace upshot
