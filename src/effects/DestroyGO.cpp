#include "effects/DestroyGO.h"

#include "platform/Engine.h"

namespace upshot {

void DestroyGO::Awake() {
    _particle = Handle<ParticleSystem>(GetGameObject().GetComponentInChildren<ParticleSystem>());
}

void DestroyGO::OnEnable() {
    if (Particle)
        Invoke([this] { DestroyParticle(); }, time);
    else
        Invoke([this] { DestroyGONow(); }, time);
}

void DestroyGO::DestroyParticle() {
    // Without a particle effect the object still goes, on the same schedule.
    if (ParticleSystem* particle = _particle.Get()) particle->EmissionEnabled = false;
    Invoke([this] { DestroyGONow(); }, time);
}

void DestroyGO::DestroyGONow() {
    GetGameObject().GetEngine().Destroy(GetGameObject());
}

}  // namespace upshot
