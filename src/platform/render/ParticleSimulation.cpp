/*
 * Keeps a pool of particles in step with the engine's game time. Update first moves the existing
 * particles by the time elapsed, then Advance compares each active effect's play count and play
 * time with its stored Emitter and emits what has fallen due. Emit moves each newcomer by its age
 * at once, so births that fell between two frames are spread along their paths.
 */
#include "platform/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

namespace upshot::render {

ParticleSimulation::ParticleSimulation(uint32_t seed) : _rng(seed) {}

void ParticleSimulation::Clear() {
    _particles.clear();
    _emitters.clear();
    _lastGameTime = -1;
}

void ParticleSimulation::Move(Particle& p, float seconds) {
    while (seconds > 0) {
        const float h = std::min(seconds, kMaxStep);
        // Velocity changes before position, so the path depends on the step length; capping the
        // step keeps long frames close to short ones.
        p.velocity += p.gravity * h;
        p.position += p.velocity * h;
        p.age += h;
        p.angle += p.spin * h;
        p.flip += std::fabs(p.spin) * 0.7f * h;
        seconds -= h;
        if (p.age >= p.lifetime) return;
    }
}

void ParticleSimulation::Integrate(float seconds) {
    if (seconds > 0)
        for (Particle& p : _particles) Move(p, seconds);
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSimulation::Emit(const ParticleSettings& s, Vec3 origin, Vec3 up, float age) {
    const float lifetime = std::max(s.Lifetime, 0.0f);
    if (age >= lifetime) return;  // born so long ago that it is gone already
    auto uniform = [this](float a, float b) {
        // Equal bounds return without drawing a random number; swapped bounds are put in order, as
        // the distribution requires.
        return a == b ? a
                      : std::uniform_real_distribution<float>(std::min(a, b), std::max(a, b))(_rng);
    };
    // A direction uniformly spread over the cap of the cone around `up`.
    const float spread = glm::radians(std::clamp(s.SpreadDegrees, 0.0f, 180.0f));
    // Equal ranges of the cosine cover equal areas of a sphere, so a 60 degree spread draws from
    // 0.5 to 1 without crowding the axis.
    const float cosTheta = uniform(std::cos(spread), 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = uniform(0.0f, 6.2831853f);
    const Vec3 axis = glm::length(up) > 1e-6f ? glm::normalize(up) : Vec3(0, 1, 0);
    // The helper must not be parallel to the axis, or the cross product would be zero and could
    // not be normalized.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 t1 = glm::normalize(glm::cross(axis, helper));
    const Vec3 t2 = glm::cross(axis, t1);
    const Vec3 dir = axis * cosTheta + (t1 * std::cos(phi) + t2 * std::sin(phi)) * sinTheta;

    Particle p;
    p.position = origin;
    p.velocity = dir * uniform(s.SpeedMin, s.SpeedMax);
    p.gravity = s.Gravity;
    p.lifetime = lifetime;
    p.size = uniform(s.SizeMin, s.SizeMax);
    if (!s.Colors.empty())
        p.color = s.Colors[std::uniform_int_distribution<size_t>(0, s.Colors.size() - 1)(_rng)];
    p.angle = uniform(0.0f, 6.2831853f);
    p.spin = uniform(-9.0f, 9.0f);
    p.flip = uniform(0.0f, 6.2831853f);
    Move(p, age);
    _particles.push_back(p);
}

void ParticleSimulation::Advance(const ParticleSystem& effect, Vec3 origin, Vec3 up) {
    Emitter& em = _emitters[effect.GetGameObject().Id()];
    em.seen = true;
    if (effect.PlayCount() == 0) return;
    if (em.playCount != effect.PlayCount()) {
        // A new play count restarts the emission count at zero, while particles of the earlier
        // play live on.
        em = Emitter{effect.PlayCount(), 0, 0, true};
        if (effect.EmissionEnabled && effect.IsPlaying())
            for (int i = 0; i < effect.Settings.Burst; ++i)
                Emit(effect.Settings, origin, up, effect.PlayTime());
    }
    if (!effect.IsPlaying()) return;
    const ParticleSettings& s = effect.Settings;
    const float target = effect.PlayTime();
    if (effect.EmissionEnabled && s.Rate > 0) {
        // The n-th particle of the steady emission is born at n / rate, while emission lasts.
        const float until = std::min(target, s.Duration);
        const int due = int(std::floor(until * s.Rate));
        // At rate 10 and play time 0.35, due is 3: with none emitted yet, births at 0.1, 0.2 and
        // 0.3 get ages 0.25, 0.15 and 0.05.
        for (int n = em.emitted + 1; n <= due; ++n) Emit(s, origin, up, target - float(n) / s.Rate);
        em.emitted = std::max(em.emitted, due);
    }
    em.simulated = std::max(em.simulated, target);
}

void ParticleSimulation::Update(const Engine& engine) {
    std::vector<const ParticleSystem*> effects;
    engine.FindComponent<ParticleSystem>([&](const ParticleSystem& effect) {
        effects.push_back(&effect);
        return false;  // visit them all
    });
    Update(engine, effects);
}

void ParticleSimulation::Update(const Engine& engine,
                                const std::vector<const ParticleSystem*>& effects) {
    const double now = engine.Time().GameTime;
    // The first update, or the first after Clear, has no earlier time to measure from and moves
    // nothing; a clock that went back counts as zero.
    const float elapsed = _lastGameTime < 0 ? 0.0f : float(std::max(0.0, now - _lastGameTime));
    _lastGameTime = now;
    // Must come before the emission below: new particles already carry their age and would
    // otherwise be moved twice.
    Integrate(elapsed);

    for (auto& [id, em] : _emitters) em.seen = false;
    for (const ParticleSystem* effect : effects) {
        if (effect->GetGameObject().ActiveInHierarchy()) {
            const Transform& t = effect->GetTransform();
            Advance(*effect, t.Position(), t.Up());
        } else if (auto it = _emitters.find(effect->GetGameObject().Id()); it != _emitters.end()) {
            it->second.seen = true;  // keeps its play, so it does not burst again when shown
        }
    }
    // Emitters still unmarked belong to effects no longer in the list; their particles stay until
    // their lifetime ends.
    std::erase_if(_emitters, [](const auto& entry) { return !entry.second.seen; });
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

}  // namespace upshot::render
