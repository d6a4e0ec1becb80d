/*
 * Turns the object by speed times frame time: 90 over 0.5 seconds gives 45 degrees.
 */
#include "effects/Rotator.h"

#include "platform/Engine.h"

namespace upshot {

void Rotator::Update() {
    GetTransform().RotateWorld(Vec3(0, 1, 0), Speed * Time::DeltaTime());
}

}  // namespace upshot
