#include "effects/MoveTo.h"

namespace upshot {

void MoveTo::Update() {
    if (GameObject* target = Target.Get())
        transform().SetPosition(target->transform().Position() + Offset);
}

}  // namespace upshot
