#pragma once
/// Where the game's view lies in a drawable: the whole drawable (the screen layout places the
/// board and the interface in it), or for a fixed aspect the largest rectangle of that aspect,
/// centred, with bars on the remaining sides.

#include "platform/Math.h"

namespace upshot::render {

/// Width over height of the game's view (9:16 portrait).
constexpr float kViewAspect = 9.0f / 16.0f;

struct Letterbox {
    int x = 0, y = 0;           ///< bottom-left corner in drawable pixels (GL viewport origin)
    int width = 0, height = 0;  ///< size of the view in drawable pixels
    int drawableWidth = 0, drawableHeight = 0;

    /// The view of `aspect` fitted into a drawable of `drawableWidth` x `drawableHeight` pixels.
    static Letterbox Fit(int drawableWidth, int drawableHeight, float aspect = kViewAspect);
    /// The view that is the whole drawable.
    static Letterbox Whole(int drawableWidth, int drawableHeight);

    /// A point in drawable pixels with the origin at the top left (as window events give it) in
    /// view pixels with the origin at the bottom left (as the engine's input wants it).
    Vec2 ToView(Vec2 drawableTopLeft) const;
    /// True when a point in view pixels lies inside the view.
    bool Contains(Vec2 viewPoint) const;
    Vec2 ViewSize() const { return {float(width), float(height)}; }
};

}  // namespace upshot::render
