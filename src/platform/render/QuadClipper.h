#pragma once
/// Cuts a quad that lies flat in a plane (a confetti piece facing the camera, turned any way) at
/// a rectangle of that plane, and adds what is left to a batch. What is left of a turned quad is
/// a convex polygon of up to eight corners: it is added as a fan of triangles (quads whose last
/// two corners coincide), its art cut with it so that the art keeps its place.

#include "platform/render/DrawList.h"

namespace upshot::render {

class QuadClipper {
public:
    /// The plane the quads lie in: through `origin`, spanned by the unit axes `right` and `up`
    /// (at right angles), and the rectangle `clipMin`..`clipMax` in its coordinates (world units
    /// along `right` and `up` from `origin`).
    struct Plane {
        Vec3 origin{0, 0, 0};
        Vec3 right{1, 0, 0};
        Vec3 up{0, 1, 0};
        Vec2 clipMin{0, 0};
        Vec2 clipMax{0, 0};
    };

    /// Adds the part inside the plane's rectangle of the quad of `corners` (bottom left, bottom
    /// right, top right, top left, in that plane) with uvs 0..1 across it: the quad as it stands
    /// when all of it is inside, nothing when none of it is.
    static void Add(QuadBatch& batch, const Plane& plane, const Vec3 (&corners)[4],
                    const Color& color, int art, Vec2 size, float radius);
};

}  // namespace upshot::render
