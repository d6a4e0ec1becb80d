#pragma once
/// The world's record of one simulated body. Internal to the physics layer: it is the only
/// header besides the .cpp files that includes the physics library, and game code never
/// includes it.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/Math.h"

namespace upshot {

class GameObject;
class Rigidbody;
struct PhysicsJoint;

struct PhysicsBody {
    Rigidbody* owner = nullptr;
    /// One shape per collider, offset so the body's origin is its centre of mass. Several are
    /// joined in a compound; a single one (never offset) is the body's shape by itself.
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<btVector3> childOffsets;
    /// Each child's share of the mass (its share of the volume), for the inertia.
    std::vector<float> childMassShares;
    std::unique_ptr<btRigidBody> body;
    /// The centre of mass relative to the object's origin, in the object's rotated frame and in
    /// world units (the object's scale applied).
    Vec3 centerOfMass{0};
    /// The object's world pose when the world last wrote or read it; a difference means game
    /// code moved the object and the body is teleported after it.
    Vec3 syncedPosition{0};
    Quat syncedRotation{1, 0, 0, 0};
    std::vector<PhysicsJoint*> joints;
    bool activeBeforeStep = false;  // a body that falls asleep in a step still moved in it
    bool movedUnplaced = false;     // moved in a step whose pose its object does not have yet
    size_t index = 0;               // slot in the world's body list
};

/// The centre of mass of the colliders on `object` relative to its origin, in its rotated frame,
/// with `scale` applied: the volume-weighted mean of the collider centres (the origin without
/// colliders).
Vec3 ColliderCenterOfMass(const GameObject& object, Vec3 scale);

/// Sets the body's mass and the inertia that goes with its shape.
void ApplyMass(PhysicsBody& body, float mass);

inline btVector3 ToBullet(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 FromBullet(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline Quat FromBullet(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

}  // namespace upshot
