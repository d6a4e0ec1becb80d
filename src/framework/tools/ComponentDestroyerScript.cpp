/*
 * Gathers the colliders under `myObject` into a list first, so the search is over before the first
 * removal changes any object.
 */
#include "framework/tools/ComponentDestroyerScript.h"

#include "platform/physics/Collider.h"

namespace upshot {

void ComponentDestroyerScript::DestroyColliders() {
    childColliders.clear();
    GameObject* root = myObject.Get();
    if (!root) return;
    root->GetComponentsInChildren(childColliders, false);
    for (Collider* collider : childColliders) collider->GetGameObject().RemoveComponent(*collider);
    childColliders.clear();
}

}  // namespace upshot
