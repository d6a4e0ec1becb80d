/*
 * Makes one choice of state and start time, at start, and hands it to an animator found through
 * the object's hierarchy.
 */
#include "effects/PlayAnimationOnStart.h"

#include "platform/Animator.h"
#include "platform/Random.h"

namespace upshot {

void PlayAnimationOnStart::Start() {
    // Leaving before the draws means an object with nothing to play uses up no random numbers.
    if (Animations.empty()) return;
    Animator* animator = GetGameObject().GetComponentInChildren<Animator>();
    if (!animator) return;
    float t = RandomizeTimeOffset ? EffectsRandom::Range(0.0f, NormalizedTime) : NormalizedTime;
    int index = EffectsRandom::Range(0, int(Animations.size()));
    animator->Play(Animations[size_t(index)], Layer, t);
}

}  // namespace upshot
