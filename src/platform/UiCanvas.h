#pragma once
/// The user interface's reference canvas: RectTransform values are reference pixels of a
/// 1080 x 1920 portrait canvas. Without an adaptive screen layout the canvas is fitted whole
/// into the view, scaled evenly and centred; with one, the layout's scale applies and regions
/// (UiRegion) place their children in the strips, the board or the safe area. Behaviours that
/// place UI elements at a point of the view convert here.

#include "platform/Math.h"

namespace upshot {

class GameObject;
struct ScreenLayout;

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

    /// View pixels per reference pixel in a view of `viewSize` pixels (the layout's scale when
    /// `layout` is given); 0 for an empty view.
    static float Scale(Vec2 viewSize, const ScreenLayout* layout = nullptr);
    /// A point of a view of `viewSize` pixels (origin at the bottom left) as an offset from the
    /// canvas centre in reference pixels: the anchored position that puts an element anchored
    /// at the centre on that point. (0, 0) for an empty view.
    static Vec2 FromViewPoint(Vec2 viewPoint, Vec2 viewSize, const ScreenLayout* layout = nullptr);
    /// Where the RectTransform of `object` (a default one when it has none) lies in a view of
    /// `viewSize` pixels: nested in the rectangles of its ancestors, scaled by their scales, in
    /// the layout of its engine when that layout is adaptive and made for this view.
    static Rect RectOf(const GameObject& object, Vec2 viewSize);
    /// Where a press reaches `object`: its rectangle, grown about its centre to the layout's
    /// smallest touch target.
    static Rect TouchRectOf(const GameObject& object, Vec2 viewSize);
};

}  // namespace upshot
