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

    std::vector<BoxInstance> boxes;
    QuadBatch under;  ///< world sprites of sorting order 0 and below, before the boxes
    QuadBatch over;   ///< world sprites above 0, then the particles, after the boxes
    QuadBatch ui;     ///< the user interface, view pixels with the origin at the bottom left

    void Clear() {
        hasCamera = false;
        boxes.clear();
        under.vertices.clear();
        over.vertices.clear();
        ui.vertices.clear();
    }
};

}  // namespace upshot::render
