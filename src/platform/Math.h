#pragma once
/// Math types of the engine layer (GL conventions through glm) and the rounding rule of the board.

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace upshot {

using Int2 = glm::ivec2;
using Int3 = glm::ivec3;
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA colour, each channel in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

inline Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

/// Rounds to the nearest integer; a value exactly halfway goes to the even integer (2.5 -> 2).
inline int RoundHalfEven(float v) {
    float r = std::round(v);  // halfway away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5f) r = 2.0f * std::round(v * 0.5f);
    return static_cast<int>(r);
}

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

/// Rotation from Euler angles in degrees, applied about z, then x, then y (the usual game-engine
/// order); for rotations about a single axis the order does not matter.
inline Quat QuatFromEulerDegrees(Vec3 deg) {
    Vec3 r = glm::radians(deg);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

/// Transforms a point (homogeneous coordinate 1) with the projective division.
inline Vec3 TransformPoint(const Mat4& m, Vec3 p) {
    Vec4 h = m * Vec4(p, 1.0f);
    return Vec3(h) / h.w;
}

std::string ToString(Int2 v);

struct Int2Hash {
    size_t operator()(Int2 v) const noexcept {
        return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};

}  // namespace upshot
