/*
 * Awake finds the animator, applies one change at once, then starts a routine that repeats the
 * change while it runs.
 */
#include "effects/AnimationRandomizer.h"

#include <stdexcept>

#include "platform/Random.h"

namespace upshot {

void AnimationRandomizer::Awake() {
    _animator = Handle<Animator>(GetGameObject().GetComponent<Animator>());
    if (!_animator) throw std::runtime_error("AnimationRandomizer needs an animator component");
    // Objects placed together would otherwise change in lockstep.
    UpdateInterval += UpdateInterval * EffectsRandom::Value() * 0.1f;
    ApplyRandomChange();
    // Built after the interval is lengthened; a later change to UpdateInterval does not reach the
    // loop's wait.
    _updateIntervalSeconds = WaitForSeconds{UpdateInterval};
    StartCoroutine(RandomizeRoutine());
}

void AnimationRandomizer::ApplyRandomChange() {
    Animator* animator = _animator.Get();
    if (!animator) return;
    if (RandomiseParameterValue)
        animator->SetInteger(AnimatorParameterName, EffectsRandom::Range(0, Range));
    if (RandomizeSpeed) animator->Speed = 1.0f + EffectsRandom::Value() * RandomSpeedFactor;
}

Routine AnimationRandomizer::RandomizeRoutine() {
    // The random first wait, up to one interval, puts objects created together out of phase.
    co_await WaitForSeconds{EffectsRandom::Value() * UpdateInterval};
    for (;;) {
        ApplyRandomChange();
        co_await _updateIntervalSeconds;
    }
}

}  // namespace upshot
