#pragma once
/// The base of every collision shape on a scene object. A collider shapes the `Rigidbody` on the
/// same object; its centre and dimensions are in the object's local frame, before its scale.

#include "platform/GameObject.h"

namespace upshot {

class Collider : public Behaviour {
public:
    Collider() = default;
    Collider(const Collider& other) : Behaviour(other), _center(other._center) {}

    /// Centre of the shape in the object's local frame.
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Tells the body on this object to rebuild its shape at the next physics step.
    void ShapeChanged();

private:
    Vec3 _center{0, 0, 0};
    bool _live = false;  // between OnEnable and OnDisable: attached and part of a body
};

}  // namespace upshot
