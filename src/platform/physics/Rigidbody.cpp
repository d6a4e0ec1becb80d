/*
 * Keeps a body's settings, velocities and queued forces on the component and passes them to the
 * simulated body once the physics world has built one. Until then velocities are read from the
 * component's own fields; afterwards they are read from the simulated body. Mass and velocity
 * changes reach a dynamic body at once, while a change of kinematic state, gravity or collision
 * group only marks it for a rebuild. Forces and torques are summed by mode until a physics step
 * takes them.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace upshot {

namespace {
// Bullet treats a body of mass 0 as immovable, so a dynamic body needs a mass above zero.
constexpr float kMinMass = 1e-7f;
}

// The run-time members keep their default values here. A copied body pointer or registry index
// would make two components claim the same simulated body and the same registration.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Cloneable(other),
      _mass(other._mass),
      _drag(other._drag),
      _angularDrag(other._angularDrag),
      _isKinematic(other._isKinematic),
      _useGravity(other._useGravity),
      _collisionGroup(other._collisionGroup) {}

// This can follow an OnDisable that has already unregistered the component, so unregistering twice
// has to be harmless.
Rigidbody::~Rigidbody() {
    Unregister();
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Register(*this);
}

void Rigidbody::OnDisable() {
    Unregister();
    // A body that comes back starts at rest, without what was queued before.
    _velocity = Vec3(0);
    _angularVelocity = Vec3(0);
    _pending = Pending{};
}

void Rigidbody::Unregister() {
    PhysicsWorld::Unregister(*this);
}

void Rigidbody::SetMass(float mass) {
    _mass = mass >= kMinMass ? mass : kMinMass;  // also catches NaN
    // A kinematic body only stores the new mass; leaving the kinematic state marks a rebuild.
    if (_body && !_isKinematic) ApplyMass(*_body, _mass);
}

void Rigidbody::SetDrag(float drag) {
    // The argument order matters for NaN: std::max returns its first argument when the comparison
    // is false, so NaN becomes 0.
    _drag = std::max(0.0f, drag);
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    _angularDrag = std::max(0.0f, angularDrag);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == _isKinematic) return;
    _isKinematic = kinematic;
    // Without a body there is nothing to rebuild, since the first build comes after this change.
    if (_body) _rebuild = true;
}

void Rigidbody::SetUseGravity(bool useGravity) {
    if (useGravity == _useGravity) return;
    _useGravity = useGravity;
    if (_body) _rebuild = true;
}

void Rigidbody::SetCollisionGroup(uint32_t group) {
    if (group == _collisionGroup) return;
    _collisionGroup = group;
    // The pairs the world found already were filtered with the old group.
    if (_body) _rebuild = true;
}

uint32_t Rigidbody::NewCollisionGroup() {
    static uint32_t last = 0;
    if (++last == 0) ++last;  // 0 is "no group", even after 2^32 groups
    return last;
}

Vec3 Rigidbody::Velocity() const {
    return _body ? FromBullet(_body->body->getLinearVelocity()) : _velocity;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    _velocity = velocity;
    if (_body && !_isKinematic) {
        _body->body->setLinearVelocity(ToBullet(velocity));
        // Bullet does not wake a sleeping body when its velocity is set, and a sleeping body is
        // not moved, so it is activated here.
        _body->body->activate(true);
    }
}

Vec3 Rigidbody::AngularVelocity() const {
    return _body ? FromBullet(_body->body->getAngularVelocity()) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 angularVelocity) {
    _angularVelocity = angularVelocity;
    if (_body && !_isKinematic) {
        _body->body->setAngularVelocity(ToBullet(angularVelocity));
        _body->body->activate(true);
    }
}

// Calls add up within their mode: forces of 3 and 2 along one axis leave 5 queued. The modes stay
// apart because they differ in whether mass and step time count.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (_isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            _pending.force += force;
            break;
        case ForceMode::Acceleration:
            _pending.acceleration += force;
            break;
        case ForceMode::Impulse:
            _pending.impulse += force;
            break;
        case ForceMode::VelocityChange:
            _pending.velocityChange += force;
            break;
    }
    _pending.any = true;
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (_isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            _pending.torque += torque;
            break;
        case ForceMode::Acceleration:
            _pending.angularAcceleration += torque;
            break;
        case ForceMode::Impulse:
            _pending.angularImpulse += torque;
            break;
        case ForceMode::VelocityChange:
            _pending.angularVelocityChange += torque;
            break;
    }
    _pending.any = true;
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (_isKinematic) return;
    Vec3 center = WorldCenterOfMass();
    float falloff = 1;
    if (radius > 0) {
        float distance = glm::length(center - position);
        if (distance >= radius) return;
        // With force 100, radius 5 and distance 2 the falloff is 0.6, so 60 is queued along the
        // direction.
        falloff = 1 - distance / radius;
    }
    // The lowered centre only bends the direction upwards; the falloff uses the true centre.
    Vec3 direction = center - (position - Vec3(0, upwardsModifier, 0));
    float length = glm::length(direction);
    // Normalising a near-zero vector would give huge or NaN components, hence the fixed upward
    // direction.
    direction = length > 1e-6f ? direction / length : Vec3(0, 1, 0);
    AddForce(direction * (force * falloff), mode);
}

Vec3 Rigidbody::WorldCenterOfMass() const {
    if (_body) return FromBullet(_body->body->getCenterOfMassPosition());
    const Transform& t = GetTransform();
    // The scale goes into the collider calculation, so the offset is only rotated and moved here.
    // This lets an explosion reach a body that is not built yet.
    return t.Position() + t.Rotation() * ColliderCenterOfMass(GetGameObject(), t.LossyScale());
}

bool Rigidbody::IsSleeping() const {
    return _body && !_body->body->isActive();
}

void Rigidbody::WakeUp() {
    if (_body) _body->body->activate(true);
}

}  // namespace upshot
