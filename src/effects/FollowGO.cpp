/*
 * Moves the object each frame to its target's position plus an offset, at once or through a spring
 * whose velocity carries over between frames.
 */
#include "effects/FollowGO.h"

#include <algorithm>

#include "platform/Engine.h"

namespace upshot {

void FollowGO::Start() {
    if (GameObject* target = followGO.Get())
        moveOffset = GetTransform().Position() - target->GetTransform().Position();
}

void FollowGO::Update() {
    GameObject* target = followGO.Get();
    if (!follow || !target) return;
    targetPosition = target->GetTransform().Position() + moveOffset;
    if (!smooth) {
        GetTransform().SetPosition(targetPosition);
        return;
    }
    // One step of a critically damped spring towards the goal (no speed limit).
    const float dt = Time::DeltaTime();
    const Vec3 current = GetTransform().Position();
    // The floor keeps a zero damp from dividing by zero.
    const float s = std::max(0.0001f, damp);
    const float omega = 2.0f / s;
    const float x = omega * dt;
    // Approximates exp(-x), the spring's decay over this step: x = 1 gives 1 / 2.715, about 0.368.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - targetPosition;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    Vec3 next = targetPosition + (change + temp) * k;
    // A positive product means the step went past the goal, so it stops there with no velocity
    // left.
    if (glm::dot(targetPosition - current, next - targetPosition) > 0) {
        next = targetPosition;
        velocity = Vec3(0);
    }
    GetTransform().SetPosition(next);
}

}  // namespace upshot
