#pragma once
/// A capsule-shaped collider: a cylinder with hemispherical caps along one local axis.

#include "platform/physics/Collider.h"

namespace upshot {

class CapsuleCollider final : public Cloneable<CapsuleCollider, Collider> {
public:
    /// Radius of the caps and the cylinder. Under a scaled object it is scaled by the larger
    /// scale of the two axes across the capsule.
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    /// Full length along the axis, caps included; below 2 · radius the capsule is a sphere.
    float Height() const { return _height; }
    void SetHeight(float height);
    /// Axis of the length: 0 = x, 1 = y, 2 = z. Other values throw std::out_of_range.
    int Direction() const { return _direction; }
    void SetDirection(int direction);

private:
    float _radius = 0.5f;
    float _height = 2;
    int _direction = 1;
};

}  // namespace upshot
