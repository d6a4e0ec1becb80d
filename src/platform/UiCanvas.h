#pragma once
/// The user interface's reference canvas: RectTransform values are reference pixels of a
/// 1080 x 1920 portrait canvas, which the window backend fits whole into the view, scaled
/// evenly and centred. Behaviours that place UI elements at a point of the view convert here.

#include "platform/Math.h"

namespace upshot {

class GameObject;

class UiCanvas {
public:
    /// A user-interface element's centre and size in view pixels.
    struct Rect {
        Vec2 center{0, 0};
        Vec2 size{0, 0};

        bool Contains(Vec2 p) const {
            return p.x >= center.x - size.x * 0.5f && p.x <= center.x + size.x * 0.5f &&
                   p.y >= center.y - size.y * 0.5f && p.y <= center.y + size.y * 0.5f;
        }
    };

    static constexpr float ReferenceWidth = 1080;
    static constexpr float ReferenceHeight = 1920;

    /// View pixels per reference pixel in a view of `viewSize` pixels; 0 for an empty view.
    static float Scale(Vec2 viewSize);
    /// A point of a view of `viewSize` pixels (origin at the bottom left) as an offset from the
    /// canvas centre in reference pixels: the anchored position that puts an element anchored
    /// at the centre on that point. (0, 0) for an empty view.
    static Vec2 FromViewPoint(Vec2 viewPoint, Vec2 viewSize);
    /// Where the RectTransform of `object` (a default one when it has none) lies in a view of
    /// `viewSize` pixels: nested in the rectangles of its ancestors, scaled by their scales.
    static Rect RectOf(const GameObject& object, Vec2 viewSize);
};

}  // namespace upshot
