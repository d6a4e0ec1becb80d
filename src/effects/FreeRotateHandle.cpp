/*
 * Each enabling records the world rotation anew, and Update writes it back.
 */
#include "effects/FreeRotateHandle.h"

namespace upshot {

void FreeRotateHandle::OnEnable() {
    rot = GetTransform().Rotation();
}

void FreeRotateHandle::Update() {
    GetTransform().SetRotation(rot);
}

}  // namespace upshot
