#pragma once
/// Destroys the object a while after each enabling, optionally letting its particles stop
/// emitting first and die out.

#include "platform/GameObject.h"
#include "platform/ParticleSystem.h"

namespace upshot {

class DestroyGO : public Cloneable<DestroyGO, Behaviour> {
public:
    /// Kept for designer data; nothing reads it.
    bool PooledObject = false;
    /// Stop the particle emission `time` seconds before the object goes.
    bool Particle = false;
    /// Seconds of game time before each step.
    float time = 1;

    /// Switches the particle emission off and destroys the object `time` seconds later.
    void DestroyParticle();
    /// Destroys the object at the end of the frame.
    void DestroyGONow();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Handle<ParticleSystem> _particle;
};

}  // namespace upshot
