#pragma once
/// The world's record of one simulated hinge constraint. Internal to the physics layer.

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace upshot {

class HingeJoint;
struct PhysicsBody;

struct PhysicsJoint {
    HingeJoint* owner = nullptr;
    std::unique_ptr<btHingeConstraint> constraint;
    PhysicsBody* bodyA = nullptr;  // the hinge's own body
    PhysicsBody* bodyB = nullptr;  // the connected body; nullptr when held to the world
    size_t index = 0;              // slot in the world's joint list
};

}  // namespace upshot
