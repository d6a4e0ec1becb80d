#include "effects/FreeRotateHandle.h"

namespace upshot {

void FreeRotateHandle::OnEnable() {
    rot = transform().Rotation();
}

void FreeRotateHandle::Update() {
    transform().SetRotation(rot);
}

}  // namespace upshot
