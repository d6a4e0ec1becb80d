#pragma once
/// What one frame draws, gathered from the scene without any GL: the instanced boxes (cubes and
/// debris) and three batches of quads (world sprites under the boxes, world sprites and
/// particles over them, the user interface in view pixels). The GL renderer draws each part
/// with one call, so the number of calls does not grow with the scene.

#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/SpriteArt.h"

namespace upshot::render {

/// One vertex of a quad. `uv` is the position inside the quad (0..1, origin bottom left), or the
/// atlas coordinate for text; `params` = (art, quad width, quad height, corner radius): the
/// index of its look in the frame's SpriteArtTable, sizes in the units of the batch (world units
/// or pixels).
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
    void Add(const Vec3 (&c)[4], Vec2 uv0, Vec2 uv1, const Color& color, int art, Vec2 size,
             float radius) {
        const Vec4 col(color.r, color.g, color.b, color.a);
        const Vec4 params(float(art), size.x, size.y, radius);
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
    /// The looks the quads' art indices name (the scene's table); never null once collected.
    std::shared_ptr<const SpriteArtTable> arts = SpriteArtTable::BuiltIns();

    void Clear() {
        hasCamera = false;
        boxes.clear();
        under.vertices.clear();
        over.vertices.clear();
        ui.vertices.clear();
    }
};

}  // namespace upshot::render
