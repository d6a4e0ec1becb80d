#pragma once
/// Listing the direct children of a scene object.

#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class TransformExtensions {
public:
    /// The direct children of `parent` in child order; without `includeInactive` those not
    /// active in the hierarchy are left out.
    static std::vector<Transform*> QV_GetFirstLevelChildren(const Transform& parent,
                                                            bool includeInactive);
};

}  // namespace upshot
