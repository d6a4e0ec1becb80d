#pragma once
/// Keeps an animated object from looking mechanical: at a slightly randomised interval it sets
/// a random integer parameter and/or a random playback speed on the object's animator.

#include <string>

#include "platform/Animator.h"
#include "platform/Coroutine.h"
#include "platform/GameObject.h"

namespace upshot {

class AnimationRandomizer : public Cloneable<AnimationRandomizer, Behaviour> {
public:
    /// Upper bound (exclusive) of the random parameter value.
    int Range = 1;
    /// Seconds between changes; lengthened by up to 10 % at creation.
    float UpdateInterval = 0.5f;
    bool RandomiseParameterValue = true;
    std::string AnimatorParameterName = "Random";
    bool RandomizeSpeed = false;
    /// The most that is added to speed 1.
    float RandomSpeedFactor = 0.2f;

protected:
    /// Throws std::runtime_error when the object has no animator.
    void Awake() override;

private:
    void ApplyRandomChange();
    Routine RandomizeRoutine();

    Handle<Animator> _animator;
    WaitForSeconds _updateIntervalSeconds{0};
};

}  // namespace upshot
