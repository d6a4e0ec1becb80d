/*
 * Keeps a particle effect's play state: Play restarts the clock and counts the play, Update
 * advances it by the frame time, and Stop leaves it where it stands.
 */
#include "platform/ParticleSystem.h"

#include "platform/Engine.h"

namespace upshot {

void ParticleSystem::Play(bool withChildren) {
    std::vector<ParticleSystem*> all;
    if (withChildren)
        GetGameObject().GetComponentsInChildren(all, true);
    else
        all.push_back(this);
    for (ParticleSystem* p : all) {
        p->_playing = true;
        p->_time = 0;
        p->_playCount++;
    }
}

void ParticleSystem::Stop(bool withChildren) {
    std::vector<ParticleSystem*> all;
    if (withChildren)
        GetGameObject().GetComponentsInChildren(all, true);
    else
        all.push_back(this);
    for (ParticleSystem* p : all) p->_playing = false;
}

void ParticleSystem::Update() {
    if (!_playing) return;
    // With the default 1 s duration and 1.5 s lifetime, playing ends on the first update past 2.5
    // s.
    _time += Engine::Current().Time().DeltaTime;
    // Playing ends once emission is over and the last particle has died.
    if (_time > Settings.Duration + Settings.Lifetime) _playing = false;
}

}  // namespace upshot
