#pragma once
/// A particle effect: designer settings, play and stop, and emission on or off. The window
/// backend simulates and draws the particles; headless builds keep the state only.

#include <vector>

#include "platform/GameObject.h"

namespace upshot {

struct ParticleSettings {
    float duration = 1;     ///< seconds of emission per play
    float rate = 50;        ///< particles per second while emitting
    int burst = 0;          ///< particles emitted at once on play
    float lifetime = 1.5f;  ///< seconds
    float speedMin = 2, speedMax = 6;
    float sizeMin = 0.1f, sizeMax = 0.25f;
    Vec3 gravity{0, -4, 0};
    float spreadDegrees = 60;  ///< cone half-angle around the object's up axis
    std::vector<Color> colors{{1, 1, 1, 1}};
};

class ParticleSystem final : public Cloneable<ParticleSystem, Behaviour> {
public:
    ParticleSettings settings;
    bool emissionEnabled = true;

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
