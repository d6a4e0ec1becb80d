#pragma once
/// An editing tool that strips every collider from a hierarchy at once.

#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class Collider;

class ComponentDestroyerScript : public Cloneable<ComponentDestroyerScript, Behaviour> {
public:
    ObjectHandle myObject;

    /// Destroys, now, every collider on `myObject` and its active descendants.
    void DestroyColliders();

private:
    /// The colliders being destroyed; emptied once they are gone so nothing points at them.
    std::vector<Collider*> childColliders;
};

}  // namespace upshot
