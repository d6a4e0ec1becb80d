#pragma once
/// A rigid body on a scene object: mass, drag, kinematic and gravity flags, velocities and queued
/// forces. The `PhysicsWorld` of the object's engine simulates it with the colliders on the same
/// object; this header knows nothing of the physics library behind it.

#include <cstddef>
#include <cstdint>

#include "platform/GameObject.h"

namespace upshot {

class PhysicsWorld;
struct PhysicsBody;

/// How a force or torque given to a body is applied.
enum class ForceMode {
    Force,           ///< continuous force (N) or torque (N·m) for the next physics step only
    Acceleration,    ///< like Force but ignores the mass (m/s², rad/s²)
    Impulse,         ///< instant change of momentum (N·s) or angular momentum (N·m·s)
    VelocityChange,  ///< instant change of velocity (m/s) or angular velocity (rad/s)
};

/// A body the physics world moves. Forces are queued and applied at the start of the next fixed
/// step, so they also reach a body added this frame (before the world has built it).
/// Deactivating the object or disabling the component removes the body from the world and drops
/// the forces queued for it.
class Rigidbody final : public Cloneable<Rigidbody, Behaviour> {
public:
    Rigidbody() = default;
    /// Copies the designer settings; velocities, queued forces and the simulated body are not
    /// copied (a copy starts at rest).
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    /// Kilograms; values below 1e-7 are raised to 1e-7 (a body always has mass).
    float Mass() const { return _mass; }
    void SetMass(float mass);
    /// Linear drag per second: at the start of each step the velocity is multiplied by
    /// 1 / (1 + drag · dt) (the physics library's own damping is not used). Negative is 0.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    /// Angular drag per second, applied to the angular velocity like `Drag`.
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float angularDrag);
    /// A kinematic body follows its object's transform and ignores forces and gravity; dynamic
    /// bodies still collide with it.
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);
    /// Bodies of the same nonzero collision group pass through each other; they still collide
    /// with bodies of every other group and with ungrouped ones (group 0, the default). A body
    /// the world already simulates is rebuilt with its velocities at the next step.
    uint32_t CollisionGroup() const { return _collisionGroup; }
    void SetCollisionGroup(uint32_t group);
    /// A group no earlier call has returned (never 0), for bodies that should ignore only each
    /// other, such as the pieces of one broken thing.
    static uint32_t NewCollisionGroup();

    /// World-space velocity of the centre of mass, m/s.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    /// World-space angular velocity, rad/s. Without torque, drag or a collision it stays as it
    /// is (the world adds no gyroscopic term).
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 angularVelocity);

    /// Queues a world-space force at the centre of mass for the next step. Kinematic bodies
    /// ignore it.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Queues a world-space torque for the next step. Kinematic bodies ignore it.
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// A radial explosion centred at `position`. Beyond `radius` nothing happens; inside it the
    /// strength falls linearly from `force` at the centre to 0 at `radius` (with `radius` <= 0
    /// the full `force` applies at any distance). The direction runs from the centre lowered by
    /// `upwardsModifier` units to the centre of mass, which lifts bodies level with the centre;
    /// a body exactly at that point is pushed straight up. The result is added with `mode` at
    /// the centre of mass.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    /// World position of the centre of mass: the volume-weighted centre of the colliders (the
    /// object's origin without colliders).
    Vec3 WorldCenterOfMass() const;
    /// True while the world holds a simulated body for this component.
    bool HasBody() const { return _body != nullptr; }
    /// True while the simulated body is at rest and not being stepped.
    bool IsSleeping() const;
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    /// Forces queued since the last step, in world space.
    struct Pending {
        Vec3 force{0}, acceleration{0}, impulse{0}, velocityChange{0};
        Vec3 torque{0}, angularAcceleration{0}, angularImpulse{0}, angularVelocityChange{0};
        bool any = false;
    };

    void Unregister();
    /// A collider on the object changed: the body is rebuilt at the next step.
    void ShapeChanged() {
        if (_body) _rebuild = true;
    }

    // Designer settings.
    float _mass = 1;
    float _drag = 0;
    float _angularDrag = 0.05f;
    bool _isKinematic = false;
    bool _useGravity = true;
    uint32_t _collisionGroup = 0;

    // Run-time state; never copied.
    Vec3 _velocity{0};         // used until the body exists
    Vec3 _angularVelocity{0};  // used until the body exists
    Pending _pending;
    PhysicsBody* _body = nullptr;  // owned by the world
    bool _rebuild = false;         // settings or colliders changed: the world rebuilds the body
    const Engine* _registeredWith = nullptr;
    size_t _registryIndex = 0;
};

}  // namespace upshot
