/*
 * Moves the object only while its target handle resolves; otherwise it stays put.
 */
#include "effects/MoveTo.h"

namespace upshot {

void MoveTo::Update() {
    if (GameObject* target = Target.Get())
        GetTransform().SetPosition(target->GetTransform().Position() + Offset);
}

}  // namespace upshot
