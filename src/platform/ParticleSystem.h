#pragma once
/// A particle effect: designer settings, play and stop, and emission on or off. The window
/// backend simulates and draws the particles; headless builds keep the state only.

#include <vector>

#include "platform/GameObject.h"

namespace upshot {

struct ParticleSettings {
    float Duration = 1;     ///< seconds of emission per play
    float Rate = 50;        ///< particles per second while emitting
    int Burst = 0;          ///< particles emitted at once on play
    float Lifetime = 1.5f;  ///< seconds
    float SpeedMin = 2, SpeedMax = 6;
    float SizeMin = 0.1f, SizeMax = 0.25f;
    Vec3 Gravity{0, -4, 0};
    float SpreadDegrees = 60;  ///< cone half-angle around the object's up axis
    std::vector<Color> Colors{{1, 1, 1, 1}};
};

class ParticleSystem final : public Cloneable<ParticleSystem, Behaviour> {
public:
    ParticleSettings Settings;
    bool EmissionEnabled = true;

    /// Starts emitting; with `withChildren` the particle effects of the descendants start too.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    bool IsPlaying() const { return _playing; }
    /// Seconds since the last Play.
    float PlayTime() const { return _time; }
    int PlayCount() const { return _playCount; }

protected:
    void Update() override;

private:
    bool _playing = false;
    float _time = 0;
    int _playCount = 0;
};

}  // namespace upshot
