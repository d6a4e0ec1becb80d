#pragma once
/// A box-shaped collider: `Size` is the full edge length on each local axis.

#include "platform/physics/Collider.h"

namespace upshot {

class BoxCollider final : public Cloneable<BoxCollider, Collider> {
public:
    /// Full edge lengths in the object's local frame; negative values count as their magnitude.
    Vec3 Size() const { return _size; }
    void SetSize(Vec3 size);

private:
    Vec3 _size{1, 1, 1};
};

}  // namespace upshot
