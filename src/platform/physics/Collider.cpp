#include "platform/physics/Collider.h"

#include "platform/physics/Rigidbody.h"

namespace upshot {

void Collider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void Collider::OnEnable() {
    _live = true;
    ShapeChanged();
}

void Collider::OnDisable() {
    ShapeChanged();
    _live = false;
}

void Collider::ShapeChanged() {
    // Before OnEnable the collider may not be attached yet, and the body it would join is built
    // from scratch anyway.
    if (!_live) return;
    if (Rigidbody* body = GetGameObject().GetComponent<Rigidbody>()) body->ShapeChanged();
}

}  // namespace upshot
