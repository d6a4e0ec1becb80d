#pragma once
/// What one frame draws, gathered from the scene without any GL: the instanced boxes (cubes and
/// debris) and three batches of quads (world sprites under the boxes, world sprites and
/// particles over them, the user interface in view pixels). The GL renderer draws each part
/// with one call, so the number of calls does not grow with the scene.

#include <vector>

#include "platform/Math.h"

namespace upshot::render {

/// How the quad shader shapes and shades a quad (procedural sprite art).
enum class QuadStyle : int {
    Plain = 0,      ///< the colour, flat
    Rounded = 1,    ///< rounded corners
    Board = 2,      ///< rounded panel with the lines between board cells
    Band = 3,       ///< a soft highlight band, fading across its width and at its ends
    Stripes = 4,    ///< diagonal warning stripes, soft edges
    Hand = 5,       ///< a pointing hand
    Confetti = 6,   ///< a small rounded piece (particles)
    Panel = 7,      ///< the popup panel: rounded, shaded, rimmed, with a drop shadow
    Text = 8,       ///< a glyph of the distance-field atlas, outlined
    Glow = 9,       ///< a thin glowing line
    Shadow = 10,    ///< the soft shadow a box casts on the board
    Backdrop = 11,  ///< the view's background, lighter towards the top
    Warning = 12,   ///< the danger warning: warning stripes with an exclamation sign at each end
};

/// One vertex of a quad. `uv` is the position inside the quad (0..1, origin bottom left), or the
/// atlas coordinate for text; `params` = (style, quad width, quad height, corner radius), sizes
/// in the units of the batch (world units or pixels).
struct QuadVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
    Vec4 params;
};

/// Quads as four vertices each (bottom left, bottom right, top right, top left).
struct QuadBatch {
    std::vector<QuadVertex> vertices;

    size_t QuadCount() const { return vertices.size() / 4; }
    bool Empty() const { return vertices.empty(); }
    /// Adds a quad of corners `c` (in the order above) with uvs spanning `uv0`..`uv1`.
    void Add(const Vec3 (&c)[4], Vec2 uv0, Vec2 uv1, const Color& color, QuadStyle style, Vec2 size,
             float radius) {
        const Vec4 col(color.r, color.g, color.b, color.a);
        const Vec4 params(float(int(style)), size.x, size.y, radius);
        vertices.push_back({c[0], {uv0.x, uv0.y}, col, params});
        vertices.push_back({c[1], {uv1.x, uv0.y}, col, params});
        vertices.push_back({c[2], {uv1.x, uv1.y}, col, params});
        vertices.push_back({c[3], {uv0.x, uv1.y}, col, params});
    }
    /// Adds the part inside `clipMin`..`clipMax` of the flat quad `lo`..`hi` at depth `z` (its
    /// uvs cut with it, so that its art keeps its place and is only cut off); nothing when none
    /// of it is inside.
    void AddClipped(Vec2 lo, Vec2 hi, float z, Vec2 uv0, Vec2 uv1, const Color& color,
                    QuadStyle style, Vec2 size, float radius, Vec2 clipMin, Vec2 clipMax) {
        const Vec2 a = glm::max(lo, clipMin), b = glm::min(hi, clipMax);
        if (!(b.x > a.x && b.y > a.y)) return;
        const Vec2 span = hi - lo;
        if (!(span.x > 0 && span.y > 0)) return;
        const Vec2 t0((a.x - lo.x) / span.x, (a.y - lo.y) / span.y);
        const Vec2 t1((b.x - lo.x) / span.x, (b.y - lo.y) / span.y);
        const Vec3 c[4] = {{a.x, a.y, z}, {b.x, a.y, z}, {b.x, b.y, z}, {a.x, b.y, z}};
        Add(c, uv0 + (uv1 - uv0) * t0, uv0 + (uv1 - uv0) * t1, color, style, size, radius);
    }
};

/// One box: the world matrix of its unit cube, its colour, and its size in world units (for the
/// bevel width) with the symbol drawn on the face towards the camera in `size.w` (a CubeSymbol
/// value, 0 for none), laid out as the instance attributes the box shader reads.
struct BoxInstance {
    Mat4 model;
    Vec4 color;
    Vec4 size;

    /// The symbol this box carries.
    int Symbol() const { return int(size.w + 0.5f); }
};

struct DrawList {
    int viewWidth = 0, viewHeight = 0;  ///< pixels
    bool hasCamera = false;
    Color background{0, 0, 0, 1};
    Mat4 viewProjection{1};
    bool mirrored = false;  ///< the view flips handedness, so front faces wind clockwise
    Vec3 cameraPosition{0, 0, 0};
    Mat4 uiProjection{1};

    /// The part of the view, in view pixels, that the boxes are drawn in: the board's frame as
    /// the camera shows it, so a figure flying past the top row or dropping in from above never
    /// covers the HUD around the board. Empty (max not above min): the whole view.
    Vec2 boxClipMin{0, 0}, boxClipMax{0, 0};
    bool ClipsBoxes() const { return boxClipMax.x > boxClipMin.x && boxClipMax.y > boxClipMin.y; }

    std::vector<BoxInstance> boxes;
    QuadBatch under;  ///< world sprites of sorting order 0 and below, before the boxes
    QuadBatch over;   ///< world sprites above 0, then the particles, after the boxes
    QuadBatch ui;     ///< the user interface, view pixels with the origin at the bottom left

    void Clear() {
        hasCamera = false;
        boxClipMin = boxClipMax = Vec2(0, 0);
        boxes.clear();
        under.vertices.clear();
        over.vertices.clear();
        ui.vertices.clear();
    }
};

}  // namespace upshot::render
