#include "framework/util/TransformEx.h"

#include "framework/util/TransformExtensions.h"
#include "platform/Engine.h"

namespace upshot {

Transform& TransformEx::QV_DestroyAllChildren(Transform& transform) {
    Engine& engine = transform.GetGameObject().GetEngine();
    for (Transform* child : transform.Children()) engine.Destroy(child->GetGameObject());
    return transform;
}

Transform& TransformEx::QV_DestroyImmediateAllChildren(Transform& transform) {
    Engine& engine = transform.GetGameObject().GetEngine();
    // A copy of the list: each destruction takes the child out of its parent's children.
    for (Transform* child : TransformExtensions::QV_GetFirstLevelChildren(transform, true))
        engine.DestroyImmediate(child->GetGameObject());
    return transform;
}

}  // namespace upshot
