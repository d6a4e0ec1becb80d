#pragma once
/// A hinge between the `Rigidbody` on this object and a connected body (or a fixed point in the
/// world when there is none): the two may only turn about one shared axis through one shared
/// anchor point.

#include "platform/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {

struct PhysicsJoint;

/// Angle limits of a hinge, degrees about its axis relative to the pose at which it was made.
struct JointLimits {
    float Min = 0;
    float Max = 0;
    /// Kept for copying and data files; the limit is simulated as a hard stop.
    float Bounciness = 0;
    float BounceMinVelocity = 0.2f;
    float ContactDistance = 0;
};

class HingeJoint final : public Cloneable<HingeJoint, Behaviour> {
public:
    HingeJoint() = default;
    /// Copies the settings; the simulated constraint is not copied.
    HingeJoint(const HingeJoint& other);
    ~HingeJoint() override;

    /// The other body; empty (or destroyed) means the hinge holds this body to the world. A body
    /// inside the same template refers to its copy after Instantiate.
    Handle<Rigidbody> ConnectedBody() const { return _connectedBody; }
    void SetConnectedBody(Handle<Rigidbody> body);
    /// The hinge point in this object's local frame (before its scale).
    Vec3 Anchor() const { return _anchor; }
    void SetAnchor(Vec3 anchor);
    /// The hinge axis in this object's local frame.
    Vec3 Axis() const { return _axis; }
    void SetAxis(Vec3 axis);
    /// When set, the connected anchor is the anchor's place in the connected body at the moment
    /// the hinge is made (and `ConnectedAnchor` is updated to it).
    bool AutoConfigureConnectedAnchor() const { return _autoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool autoConfigure);
    /// The hinge point in the connected object's local frame, or in world space without one.
    Vec3 ConnectedAnchor() const { return _connectedAnchor; }
    void SetConnectedAnchor(Vec3 anchor);
    bool UseLimits() const { return _useLimits; }
    void SetUseLimits(bool useLimits);
    JointLimits Limits() const { return _limits; }
    void SetLimits(const JointLimits& limits);

    /// True while the world holds a simulated constraint for this hinge.
    bool HasConstraint() const { return _joint != nullptr; }
    /// The current hinge angle in degrees (0 without a constraint).
    float Angle() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void Changed();
    void Unregister();

    Handle<Rigidbody> _connectedBody;
    Vec3 _anchor{0, 0, 0};
    Vec3 _axis{1, 0, 0};
    bool _autoConfigureConnectedAnchor = true;
    Vec3 _connectedAnchor{0, 0, 0};
    bool _useLimits = false;
    JointLimits _limits;

    PhysicsJoint* _joint = nullptr;  // owned by the world
    bool _rebuild = false;
    const Engine* _registeredWith = nullptr;
    size_t _registryIndex = 0;
};

}  // namespace upshot
