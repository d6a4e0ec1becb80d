#pragma once
/// Plane and circle geometry and angle arithmetic for games: stateless operations, angles in
/// degrees unless an operation says radians. A rotation about z by a positive angle turns
/// (1, 0, 0) toward (0, 1, 0).

#include <span>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace upshot {

class MathHelper {
public:
    /// Signed angle in degrees, in [-180, 180], between +x and the direction from `vec1` to
    /// `vec2`; negative when `vec2` lies below `vec1`, 0 for coincident points.
    static float AngleBetween(Vec2 vec1, Vec2 vec2);
    /// Like AngleBetween, measured on the x-y part of the direction, with the sign taken from z
    /// (negative when vec2.z < vec1.z).
    static float AngleBetween3D(Vec3 vec1, Vec3 vec2);
    /// Maps `value` from [from1, to1] onto [from2, to2] without clamping.
    static float Remap(float value, float from1, float to1, float from2, float to2);
    /// The unit direction from `from` to `target` (not-a-number for equal points).
    static Vec3 DirectionTo(Vec3 from, Vec3 target);
    /// `vector` turned a quarter in the x-y plane: clockwise when `left`, else anticlockwise.
    static Vec3 PerpendicularVector2D(Vec3 vector, bool left);
    /// `direction` rotated about z by `angle` degrees.
    static Vec3 RotateDirectionByAngle(Vec3 direction, float angle);
    /// A rotation about z whose +y axis points from `target` to `from`.
    static Quat LookAt2D(Vec3 from, Vec3 target);
    /// Radians of `pointOnCircle` around `circleCenter` in the x-y plane.
    static float AngleOnCircle(Vec2 circleCenter, Vec2 pointOnCircle);
    /// Radians of `point` around `circleCenter` in the ground (x-z) plane.
    static float AngleOnCircle3D(Vec3 circleCenter, Vec3 point);
    /// The point on the circle (x-y plane, z = 0) at `angleOnCircle` advanced by this frame's
    /// share of `angularVelocity` (radians per second; clockwise subtracts).
    static Vec3 MoveInCircle(Vec3 circleCenter, float radius, float angleOnCircle,
                             float angularVelocity, bool clockWise);
    /// The point on the unit circle in the x-z plane (y = 0) at startAngle + angle radians.
    static Vec3 MoveInCircleByAngle3D(Vec3 circleCenter, float startAngle, float angle);
    /// The point on the unit circle in the x-y plane (z = 0) at `angle` radians.
    static Vec3 PointOnCircle(Vec3 circleCenter, float angle);
    /// The point on the unit circle in the x-z plane (y = 0) at `angle` radians.
    static Vec3 PointOnCircle3D(Vec3 circleCenter, float angle);
    /// The unit vector of the x-z plane whose heading is that of `vector` plus `angle` radians.
    static Vec3 RotateByAngle(Vec3 vector, float angle);
    /// The object nearest to `referencePoint` among those strictly closer than `maxDistance`
    /// (the earlier one on a tie), or nullptr. Null entries are skipped.
    static GameObject* GetClosest(Vec3 referencePoint, std::span<GameObject* const> objects,
                                  float maxDistance);
    /// The nearest point (the earlier one on a tie); (-inf, -inf, -inf) for no points.
    static Vec3 GetClosest(Vec3 referencePoint, std::span<const Vec3> objects);
    /// `eulerAngle` brought into [0, 360).
    static float NormalizeAngle(float eulerAngle);
    /// `angle` clamped to [min, max] taken in the turn of 360 degrees centred on the middle of
    /// the window, so 350 lies inside [-45, 45].
    static float ClampAngle(float angle, float min, float max);
    /// A rotation about z by the rotation's z angle snapped to a multiple of `anglePrecision`
    /// (a tie snaps up); the x and y angles are dropped.
    static Quat RoundRotation2D(Quat rotation, float anglePrecision);
};

}  // namespace upshot
