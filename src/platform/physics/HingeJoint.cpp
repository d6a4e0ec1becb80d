/*
 * Holds a hinge's settings and leaves the simulated constraint to the world, which builds it in a
 * fixed step after the hinge registers. Setters only store a value and flag a live constraint,
 * which the next simulated step frees and builds anew.
 */
#include "platform/physics/HingeJoint.h"

#include "platform/physics/PhysicsJoint.h"
#include "platform/physics/PhysicsWorld.h"

namespace upshot {

HingeJoint::HingeJoint(const HingeJoint& other)
    : Cloneable(other),
      _connectedBody(other._connectedBody),
      _anchor(other._anchor),
      _axis(other._axis),
      _autoConfigureConnectedAnchor(other._autoConfigureConnectedAnchor),
      _connectedAnchor(other._connectedAnchor),
      _useLimits(other._useLimits),
      _limits(other._limits) {}

// Does nothing after OnDisable, since unregistering clears the registration it checks first.
HingeJoint::~HingeJoint() {
    Unregister();
}

void HingeJoint::OnEnable() {
    PhysicsWorld::Register(*this);
}

void HingeJoint::OnDisable() {
    Unregister();
}

void HingeJoint::Unregister() {
    PhysicsWorld::Unregister(*this);
}

// Without a constraint no flag is needed: building one reads the current settings.
void HingeJoint::Changed() {
    if (_joint) _rebuild = true;
}

void HingeJoint::SetConnectedBody(Handle<Rigidbody> body) {
    _connectedBody = body;
    Changed();
}

void HingeJoint::SetAnchor(Vec3 anchor) {
    _anchor = anchor;
    Changed();
}

void HingeJoint::SetAxis(Vec3 axis) {
    _axis = axis;
    Changed();
}

void HingeJoint::SetAutoConfigureConnectedAnchor(bool autoConfigure) {
    _autoConfigureConnectedAnchor = autoConfigure;
    Changed();
}

// While auto-configuration is on, the next build overwrites this value.
void HingeJoint::SetConnectedAnchor(Vec3 anchor) {
    _connectedAnchor = anchor;
    Changed();
}

void HingeJoint::SetUseLimits(bool useLimits) {
    _useLimits = useLimits;
    Changed();
}

void HingeJoint::SetLimits(const JointLimits& limits) {
    _limits = limits;
    Changed();
}

float HingeJoint::Angle() const {
    return _joint ? glm::degrees(float(_joint->constraint->getHingeAngle())) : 0.0f;
}

}  // namespace upshot
