/*
 * Stores the box's size, then calls ShapeChanged, even for an equal size.
 */
#include "platform/physics/BoxCollider.h"

namespace upshot {

void BoxCollider::SetSize(Vec3 size) {
    _size = size;
    ShapeChanged();
}

}  // namespace upshot
