#pragma once
/// Gives the object's rigid body a push and a spin each time it is enabled.

#include "platform/GameObject.h"

namespace upshot {

class AddForce : public Cloneable<AddForce, Behaviour> {
public:
    /// Impulse in world space (N·s).
    Vec3 Force{0, 0, 0};
    /// Angular velocity set on enable, radians per second.
    Vec3 AngularForce{0, 0, 0};

protected:
    void OnEnable() override;
};

}  // namespace upshot
