/*
 * Filters a parent's direct children by their active state in the hierarchy; it doesn't descend
 * further, and the vector holds plain pointers to existing transforms.
 */
#include "framework/util/TransformExtensions.h"

namespace upshot {

std::vector<Transform*> TransformExtensions::QV_GetFirstLevelChildren(const Transform& parent,
                                                                      bool includeInactive) {
    std::vector<Transform*> children;
    for (Transform* child : parent.Children())
        if (includeInactive || child->GetGameObject().ActiveInHierarchy())
            children.push_back(child);
    return children;
}

}  // namespace upshot
