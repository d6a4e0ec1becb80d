#pragma once
/// What one frame draws, gathered from the scene without any GL: the instanced boxes (cubes and
/// debris) and three batches of quads (world sprites under the boxes, world sprites and
/// particles over them, the user interface in view pixels). The GL renderer draws each part
/// with one call, so the number of calls does not grow with the scene.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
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
    /// Adds the part inside `clipMin`..`clipMax` of the flat quad `lo`..`hi` at depth `z` (its
    /// uvs cut with it, so that its art keeps its place and is only cut off); nothing when none
    /// of it is inside.
    void AddClipped(Vec2 lo, Vec2 hi, float z, Vec2 uv0, Vec2 uv1, const Color& color, int art,
                    Vec2 size, float radius, Vec2 clipMin, Vec2 clipMax) {
        const Vec2 a = glm::max(lo, clipMin), b = glm::min(hi, clipMax);
        if (!(b.x > a.x && b.y > a.y)) return;
        const Vec2 span = hi - lo;
        if (!(span.x > 0 && span.y > 0)) return;
        const Vec2 t0((a.x - lo.x) / span.x, (a.y - lo.y) / span.y);
        const Vec2 t1((b.x - lo.x) / span.x, (b.y - lo.y) / span.y);
        const Vec3 c[4] = {{a.x, a.y, z}, {b.x, a.y, z}, {b.x, b.y, z}, {a.x, b.y, z}};
        Add(c, uv0 + (uv1 - uv0) * t0, uv0 + (uv1 - uv0) * t1, color, art, size, radius);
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
    /// The looks the quads' art indices name (the scene's table); never null once collected.
    std::shared_ptr<const SpriteArtTable> arts = SpriteArtTable::BuiltIns();

    void Clear() {
        hasCamera = false;
        boxClipMin = boxClipMax = Vec2(0, 0);
        boxes.clear();
        under.vertices.clear();
        over.vertices.clear();
        ui.vertices.clear();
    }
};

/// True when `a` and `b` hold the same bytes, compared eight at a time (a browser build's
/// memcmp goes byte by byte, and a frame compares tens of kilobytes).
inline bool SameBytes(const void* a, const void* b, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y) return false;
    }
    for (; i < bytes; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size() * sizeof(T));
}

template <typename T>
bool SameValue(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return SameBytes(&a, &b, sizeof(T));
}

/// True when the two lists draw the same picture: every number the renderer reads is equal,
/// bit for bit.
inline bool SamePicture(const DrawList& a, const DrawList& b) {
    return a.viewWidth == b.viewWidth && a.viewHeight == b.viewHeight &&
           a.hasCamera == b.hasCamera && a.mirrored == b.mirrored &&
           SameValue(a.background, b.background) && SameValue(a.viewProjection, b.viewProjection) &&
           SameValue(a.cameraPosition, b.cameraPosition) &&
           SameValue(a.uiProjection, b.uiProjection) && SameValue(a.boxClipMin, b.boxClipMin) &&
           SameValue(a.boxClipMax, b.boxClipMax) && SameBytes(a.boxes, b.boxes) &&
           SameBytes(a.under.vertices, b.under.vertices) &&
           SameBytes(a.over.vertices, b.over.vertices) && SameBytes(a.ui.vertices, b.ui.vertices) &&
           a.arts == b.arts;
}

}  // namespace upshot::render
