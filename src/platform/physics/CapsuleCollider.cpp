/*
 * Each setter stores its value before calling ShapeChanged, so that call runs with the new
 * dimension in place.
 */
#include "platform/physics/CapsuleCollider.h"

#include <stdexcept>
#include <string>

namespace upshot {

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    // Checked before the store, so a rejected axis leaves the collider as it was.
    if (direction < 0 || direction > 2)
        throw std::out_of_range("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z), not " +
                                std::to_string(direction));
    _direction = direction;
    ShapeChanged();
}

}  // namespace upshot
