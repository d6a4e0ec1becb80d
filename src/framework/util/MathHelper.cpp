/*
 * Turns directions into angles and angles back into points and rotations. AngleBetween and
 * AngleBetween3D take an unsigned angle in degrees from AngleFromXAxis and add the sign
 * themselves, while the circle functions work in radians with atan2, cos and sin. Rotations about
 * z are built by RotationAboutZ, which expects degrees, so radian results are converted first.
 * Nothing is kept between calls, though MoveInCircle also depends on the frame time.
 */
#include "framework/util/MathHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.h"

namespace upshot {

namespace {
constexpr float kRadToDeg = 57.29578f;

Quat RotationAboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1));
}

/// The unsigned angle in degrees between +x and `d` (0 for a zero vector).
float AngleFromXAxis(float dx, float length) {
    if (length < 1e-15f) return 0;
    // Rounding can push the ratio just past 1 or -1, where acos is not a number, hence the clamp.
    return std::acos(std::clamp(dx / length, -1.0f, 1.0f)) * kRadToDeg;
}
}  // namespace

float MathHelper::AngleBetween(Vec2 vec1, Vec2 vec2) {
    Vec2 d = vec2 - vec1;
    float a = AngleFromXAxis(d.x, glm::length(d));
    // acos covers only 0 to 180, so the sign comes from y: from (0, 0) to (0, -1) the angle is 90,
    // returned as -90.
    return vec2.y < vec1.y ? -a : a;
}

float MathHelper::AngleBetween3D(Vec3 vec1, Vec3 vec2) {
    Vec3 d(vec2.x - vec1.x, vec2.y - vec1.y, 0);
    float a = AngleFromXAxis(d.x, glm::length(d));
    return vec2.z < vec1.z ? -a : a;
}

float MathHelper::Remap(float value, float from1, float to1, float from2, float to2) {
    // `from1` and `to1` must differ. Mapping [0, 10] onto [100, 200], 5 gives 150 and 15 gives
    // 250.
    return from2 + ((value - from1) / (to1 - from1)) * (to2 - from2);
}

Vec3 MathHelper::DirectionTo(Vec3 from, Vec3 target) {
    Vec3 d = target - from;
    return d / glm::length(d);
}

Vec3 MathHelper::PerpendicularVector2D(Vec3 vector, bool left) {
    // (0, 1, 0) becomes (1, 0, 0) when `left`, else (-1, 0, 0); the z of `vector` is dropped.
    return left ? Vec3(vector.y, -vector.x, 0) : Vec3(-vector.y, vector.x, 0);
}

Vec3 MathHelper::RotateDirectionByAngle(Vec3 direction, float angle) {
    return RotationAboutZ(angle) * direction;
}

Quat MathHelper::LookAt2D(Vec3 from, Vec3 target) {
    float theta = std::atan2(from.y - target.y, from.x - target.x);
    // The +y axis already stands at 90 degrees, so 90 comes off: with `from` straight above
    // `target`, theta is 90 degrees and no turn is needed.
    return RotationAboutZ(theta * kRadToDeg - 90.0f);
}

float MathHelper::AngleOnCircle(Vec2 circleCenter, Vec2 pointOnCircle) {
    return std::atan2(pointOnCircle.y - circleCenter.y, pointOnCircle.x - circleCenter.x);
}

float MathHelper::AngleOnCircle3D(Vec3 circleCenter, Vec3 point) {
    return std::atan2(point.z - circleCenter.z, point.x - circleCenter.x);
}

Vec3 MathHelper::MoveInCircle(Vec3 circleCenter, float radius, float angleOnCircle,
                              float angularVelocity, bool clockWise) {
    float s = clockWise ? -1.0f : 1.0f;
    // The advanced angle is not handed back, so the caller must track it, or recover it from the
    // point with AngleOnCircle, before the next frame.
    float a = angleOnCircle + s * angularVelocity * Time::DeltaTime();
    return Vec3(circleCenter.x + std::cos(a) * radius, circleCenter.y + std::sin(a) * radius, 0);
}

Vec3 MathHelper::MoveInCircleByAngle3D(Vec3 circleCenter, float startAngle, float angle) {
    float a = startAngle + angle;
    return Vec3(circleCenter.x + std::cos(a), 0, circleCenter.z + std::sin(a));
}

Vec3 MathHelper::PointOnCircle(Vec3 circleCenter, float angle) {
    return Vec3(circleCenter.x + std::cos(angle), circleCenter.y + std::sin(angle), 0);
}

Vec3 MathHelper::PointOnCircle3D(Vec3 circleCenter, float angle) {
    return Vec3(circleCenter.x + std::cos(angle), 0, circleCenter.z + std::sin(angle));
}

Vec3 MathHelper::RotateByAngle(Vec3 vector, float angle) {
    float b = std::atan2(vector.z, vector.x);
    // Length and y are lost: (0, 0, 5) with an angle of 0 gives (0, 0, 1).
    return Vec3(std::cos(b + angle), 0, std::sin(b + angle));
}

GameObject* MathHelper::GetClosest(Vec3 referencePoint, std::span<GameObject* const> objects,
                                   float maxDistance) {
    GameObject* best = nullptr;
    float bestDistance = maxDistance;
    for (GameObject* go : objects) {
        if (!go) continue;
        float d = glm::distance(go->GetTransform().Position(), referencePoint);
        if (d < bestDistance) {
            best = go;
            bestDistance = d;
        }
    }
    return best;
}

Vec3 MathHelper::GetClosest(Vec3 referencePoint, std::span<const Vec3> objects) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vec3 best(-kInf, -kInf, -kInf);
    float bestDistance = kInf;
    for (const Vec3& p : objects) {
        float d = glm::distance(p, referencePoint);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

float MathHelper::NormalizeAngle(float eulerAngle) {
    float r = std::fmod(eulerAngle, 360.0f);
    // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here.
    return r < 0 ? r + 360.0f : r;
}

float MathHelper::ClampAngle(float angle, float min, float max) {
    // The turn count and its multiple of 360 in double: exact wherever an int product would be
    // (so ordinary angles give the same float), and free of overflow for any finite angle.
    const double k = std::floor(double((angle - ((min + max) * 0.5f - 180.0f)) / 360.0f));
    const double limit = double(std::numeric_limits<float>::max());
    const float s = float(std::clamp(k * 360.0, -limit, limit));
    // The window moves to the angle's turn, not the angle to the window: with [-45, 45], 300 has s
    // = 360 and gives 315, not -45. `min` must not exceed `max`.
    return std::clamp(angle, s + min, s + max);
}

Quat MathHelper::RoundRotation2D(Quat rotation, float anglePrecision) {
    // The z angle of a rotation built about z, then x, then y: atan2 of the first column's y and
    // the second column's y of its matrix.
    glm::mat3 m = glm::mat3_cast(rotation);
    float z = NormalizeAngle(std::atan2(m[0][1], m[1][1]) * kRadToDeg);
    float p = anglePrecision;
    // The candidates are the multiples on either side: 350 with a precision of 45 lies between 315
    // and 360 and snaps to 360, the same rotation as 0. The precision must not be 0.
    float lo = std::floor(z / p) * p;
    float hi = std::ceil(z / p) * p;
    return RotationAboutZ(std::abs(lo - z) < std::abs(hi - z) ? lo : hi);
}

}  // namespace upshot
