#pragma once
/// Clearing the children of a scene object, at the end of the frame or at once.

#include "platform/GameObject.h"

namespace upshot {

class TransformEx {
public:
    /// Destroys every direct child, active or not, at the end of the current frame.
    static Transform& QV_DestroyAllChildren(Transform& transform);
    /// Destroys every direct child, active or not, now.
    static Transform& QV_DestroyImmediateAllChildren(Transform& transform);
};

}  // namespace upshot
