#pragma once
/// The particles of every particle effect in the scene, simulated from the effects' settings:
/// a burst on play, then a steady rate for the emission's duration, each particle thrown at a
/// random speed inside a cone around the effect's up axis, pulled by gravity, fading out over
/// its lifetime. It follows the engine's game time, so a renderer made in the middle of an
/// effect catches up with it. Its random numbers are its own: the game's draws are untouched.

#include <random>
#include <unordered_map>
#include <vector>

#include "platform/Engine.h"
#include "platform/ParticleSystem.h"

namespace upshot::render {

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    Vec3 gravity{0, 0, 0};
    Color color{1, 1, 1, 1};
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float angle = 0;  ///< radians about the view axis
    float spin = 0;   ///< radians per second
    float flip = 0;   ///< phase of the tumble that narrows the piece

    /// Age as a fraction of the lifetime.
    float Life() const { return lifetime > 0 ? age / lifetime : 1.0f; }
};

class ParticleSimulation {
public:
    /// Longest integration step, seconds; longer spans are cut into steps of at most this.
    static constexpr float kMaxStep = 1.0f / 60.0f;

    explicit ParticleSimulation(uint32_t seed = 0x5eed);

    /// Brings every particle effect of `engine` to its current game time.
    void Update(const Engine& engine);
    /// The same with `effects`, every particle effect of the scene (active or not) in the
    /// scene's order, found by the caller's own walk over the scene.
    void Update(const Engine& engine, const std::vector<const ParticleSystem*>& effects);
    /// Emits and moves the particles of one effect up to `playTime` seconds after its play;
    /// the first call after a (re)play starts over with the burst.
    void Advance(const ParticleSystem& effect, Vec3 origin, Vec3 up);
    /// Moves and ages every particle by `seconds`, dropping those past their lifetime.
    void Integrate(float seconds);

    const std::vector<Particle>& Particles() const { return _particles; }
    void Clear();

private:
    struct Emitter {
        int playCount = 0;
        float simulated = 0;  // seconds after the play emitted so far
        int emitted = 0;      // by rate, the burst not counted
        bool seen = false;
    };
    void Emit(const ParticleSettings& s, Vec3 origin, Vec3 up, float age);
    static void Move(Particle& p, float seconds);

    std::unordered_map<ObjectId, Emitter, ObjectIdHash> _emitters;
    std::vector<Particle> _particles;
    double _lastGameTime = -1;
    std::mt19937 _rng;
};

}  // namespace upshot::render
