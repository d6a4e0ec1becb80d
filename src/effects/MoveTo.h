#pragma once
/// Sticks the object to a target: every frame it stands at the target's position plus an offset.

#include "platform/GameObject.h"

namespace upshot {

class MoveTo : public Cloneable<MoveTo, Behaviour> {
public:
    ObjectHandle Target;
    /// Added to the target's world position.
    Vec3 Offset{0, 0, 0};

protected:
    void Update() override;
};

}  // namespace upshot
