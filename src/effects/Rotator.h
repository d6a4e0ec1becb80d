#pragma once
/// Spins the object about the world vertical axis.

#include "platform/GameObject.h"

namespace upshot {

class Rotator : public Cloneable<Rotator, Behaviour> {
public:
    /// Degrees per second; a positive speed turns +x towards -z.
    float Speed = 1;

protected:
    void Update() override;
};

}  // namespace upshot
