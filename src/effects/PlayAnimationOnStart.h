#pragma once
/// Starts the object's animation on a state picked at random from a list, at a given or random
/// point of the state, so that copies of one object do not move in step.

#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class PlayAnimationOnStart : public Cloneable<PlayAnimationOnStart, Behaviour> {
public:
    /// State names to choose from.
    std::vector<std::string> Animations;
    int Layer = 0;
    /// Start time within the state, 0 to 1; the upper bound of the draw with RandomizeTimeOffset.
    float NormalizedTime = 0.25f;
    bool RandomizeTimeOffset = false;

protected:
    void Start() override;
};

}  // namespace upshot
