#include "platform/render/QuadClipper.h"

#include <array>

namespace upshot::render {

namespace {

struct Corner {
    Vec2 at;  // in the plane's coordinates
    Vec2 uv;
};

/// At most the quad's four corners and one more for each edge of the rectangle.
struct Polygon {
    std::array<Corner, 8> corners;
    int count = 0;
};

/// Keeps the part of `in` on the inner side of one edge of the rectangle: where `axis` (0: x,
/// 1: y) is at least `limit` when `below` is false, at most `limit` when it is true.
Polygon CutAt(const Polygon& in, int axis, float limit, bool below) {
    auto inside = [&](const Corner& c) {
        return below ? c.at[axis] <= limit : c.at[axis] >= limit;
    };
    Polygon out;
    for (int i = 0; i < in.count; ++i) {
        const Corner& a = in.corners[size_t(i)];
        const Corner& b = in.corners[size_t((i + 1) % in.count)];
        const bool aIn = inside(a), bIn = inside(b);
        if (aIn && out.count < 8) out.corners[size_t(out.count++)] = a;
        if (aIn != bIn && out.count < 8) {
            // Where the edge a..b crosses the limit; the uvs are affine in the plane.
            const float t = (limit - a.at[axis]) / (b.at[axis] - a.at[axis]);
            out.corners[size_t(out.count++)] = {a.at + (b.at - a.at) * t, a.uv + (b.uv - a.uv) * t};
        }
    }
    return out;
}

}  // namespace

void QuadClipper::Add(QuadBatch& batch, const Plane& plane, const Vec3 (&corners)[4],
                      const Color& color, int art, Vec2 size, float radius) {
    static constexpr Vec2 kUvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Polygon quad;
    quad.count = 4;
    bool all = true, none = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3 d = corners[i] - plane.origin;
        const Vec2 at(glm::dot(d, plane.right), glm::dot(d, plane.up));
        quad.corners[size_t(i)] = {at, kUvs[i]};
        all = all && at.x >= plane.clipMin.x && at.x <= plane.clipMax.x &&
              at.y >= plane.clipMin.y && at.y <= plane.clipMax.y;
    }
    if (all) {
        batch.Add(corners, {0, 0}, {1, 1}, color, art, size, radius);
        return;
    }
    Polygon cut = quad;
    for (int axis = 0; axis < 2 && !none; ++axis) {
        cut = CutAt(cut, axis, plane.clipMin[axis], false);
        cut = CutAt(cut, axis, plane.clipMax[axis], true);
        none = cut.count < 3;
    }
    if (none) return;
    auto world = [&](const Corner& c) {
        return plane.origin + plane.right * c.at.x + plane.up * c.at.y;
    };
    const Vec4 col(color.r, color.g, color.b, color.a);
    const Vec4 params(float(art), size.x, size.y, radius);
    const Corner& first = cut.corners[0];
    for (int i = 1; i + 1 < cut.count; ++i) {
        const Corner& b = cut.corners[size_t(i)];
        const Corner& c = cut.corners[size_t(i + 1)];
        batch.vertices.push_back({world(first), first.uv, col, params});
        batch.vertices.push_back({world(b), b.uv, col, params});
        batch.vertices.push_back({world(c), c.uv, col, params});
        batch.vertices.push_back({world(c), c.uv, col, params});
    }
}

}  // namespace upshot::render
