// The particles of the win effect, simulated from its settings by the window backend.

#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/render/ParticleSimulation.h"

namespace upshot::render {
namespace {

constexpr float kFrame = 0.125f;  // exact in binary, so emission counts are exact

// Each test gets its own engine with one effect, not yet playing, and changes only the settings it
// is about. Gravity is zero and both speeds are 2 unless a test says otherwise.
class ParticleSimulationTest : public ::testing::Test {
protected:
    ParticleSimulationTest() : effect(MakeEffect()) {}
    ParticleSystem& MakeEffect() {
        GameObject& go = engine.CreateObject("Effect");
        go.GetTransform().SetPosition({1, 2, 3});
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.Settings.Duration = 0.5f;
        ps.Settings.Rate = 100;
        ps.Settings.Burst = 10;
        ps.Settings.Lifetime = 5;
        ps.Settings.Gravity = {0, 0, 0};
        ps.Settings.SpeedMin = ps.Settings.SpeedMax = 2;
        return ps;
    }
    /// Steps one engine frame and brings the simulation to it.
    void Frame(ParticleSimulation& sim) {
        // The engine steps first, so that the simulation sees the play time this frame has
        // reached.
        engine.Step(kFrame);
        sim.Update(engine);
    }
    // Must stay declared before `effect`: members are built in this order, and MakeEffect creates
    // its object in the engine.
    Engine engine;
    ParticleSystem& effect;
};

TEST_F(ParticleSimulationTest, BurstOnPlayThenTheRateUntilTheDurationEnds) {
    ParticleSimulation sim;
    sim.Update(engine);
    EXPECT_TRUE(sim.Particles().empty());  // not played yet
    effect.Play();
    // The burst of 10 comes with the first frame. The rate adds 100 * 0.125 = 12.5 a frame,
    // counted in whole particles: 12, 25, 37, 50. At 0.5 s the duration ends and the count stays
    // at 60, as a lifetime of 5 s lets none die here.
    const size_t expected[] = {10 + 12, 10 + 25, 10 + 37, 10 + 50, 10 + 50, 10 + 50};
    for (size_t n : expected) {
        Frame(sim);
        EXPECT_EQ(sim.Particles().size(), n) << "at " << effect.PlayTime() << " s";
    }
}

TEST_F(ParticleSimulationTest, ARendererStartedMidEffectCatchesUpWithIt) {
    ParticleSimulation following;
    effect.Play();
    for (int i = 0; i < 3; ++i) Frame(following);
    ParticleSimulation late;  // first sees the effect now, 0.375 s into it
    late.Update(engine);
    ASSERT_EQ(late.Particles().size(), following.Particles().size());
    for (size_t i = 0; i < late.Particles().size(); ++i) {
        EXPECT_NEAR(late.Particles()[i].age, following.Particles()[i].age, 1e-4f);
        // Compared index by index, so a new simulation has to throw the same particles in the same
        // order as the one that followed from the start.
        EXPECT_NEAR(glm::distance(late.Particles()[i].position, following.Particles()[i].position),
                    0, 1e-4f);
    }
}

TEST_F(ParticleSimulationTest, ParticlesDieAtTheEndOfTheirLifetime) {
    effect.Settings.Lifetime = 0.3f;
    effect.Settings.Rate = 0;
    ParticleSimulation sim;
    effect.Play();
    Frame(sim);
    Frame(sim);
    EXPECT_EQ(sim.Particles().size(), 10u);
    // Two frames make an age of 0.25 s, so Life() is the share already lived, about 0.83, and not
    // the share left. The third frame reaches 0.375 s, past the 0.3 s lifetime.
    for (const Particle& p : sim.Particles()) EXPECT_NEAR(p.Life(), 0.25f / 0.3f, 1e-4f);
    Frame(sim);
    EXPECT_TRUE(sim.Particles().empty());
}

TEST_F(ParticleSimulationTest, ThrownInsideTheConeAroundTheEffectsUpAtTheGivenSpeeds) {
    effect.GetTransform().SetRotation(
        glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));  // up = -x
    effect.Settings.SpreadDegrees = 30;
    effect.Settings.SpeedMin = 2;
    effect.Settings.SpeedMax = 6;
    effect.Settings.Burst = 200;
    ParticleSimulation sim;
    effect.Play();
    Frame(sim);
    float widest = 0;
    for (const Particle& p : sim.Particles()) {
        // With no gravity the velocity after a frame is still the one the particle was thrown
        // with.
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 2 - 1e-4f);
        EXPECT_LE(speed, 6 + 1e-4f);
        const float angle = glm::degrees(std::acos(glm::dot(p.velocity / speed, Vec3(-1, 0, 0))));
        // The spread is measured from the axis to the side, so 30 degrees makes a cone 60 degrees
        // across.
        EXPECT_LE(angle, 30.01f);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 20);  // spread over the cone, not along its axis
}

TEST_F(ParticleSimulationTest, GravityBendsThePaths) {
    effect.Settings.SpreadDegrees = 0;
    effect.Settings.SpeedMin = effect.Settings.SpeedMax = 5;
    effect.Settings.Gravity = {0, -4, 0};
    effect.Settings.Rate = 0;
    ParticleSimulation sim;
    effect.Play();
    for (int i = 0; i < 4; ++i) Frame(sim);  // 0.5 s
    ASSERT_FALSE(sim.Particles().empty());
    for (const Particle& p : sim.Particles()) {
        EXPECT_NEAR(p.velocity.y, 5 - 4 * 0.5f, 1e-3f);
        // Works out as 2 + 2.5 - 0.5 = 4, starting from the effect's height of 2. A single plain
        // Euler step per frame would miss by 0.125, more than the tolerance allows.
        EXPECT_NEAR(p.position.y, 2 + 5 * 0.5f - 0.5f * 4 * 0.25f, 0.05f);
        EXPECT_NEAR(p.position.x, 1, 1e-4f);
    }
}

TEST_F(ParticleSimulationTest, ReplayBurstsAgainAndStoppedOrHiddenEffectsEmitNothing) {
    effect.Settings.Rate = 0;
    ParticleSimulation sim;
    effect.Play();
    Frame(sim);
    effect.Play();
    Frame(sim);
    // The second Play adds its burst of 10 to the 10 particles still alive instead of clearing
    // them.
    EXPECT_EQ(sim.Particles().size(), 20u);

    ParticleSimulation quiet;
    effect.EmissionEnabled = false;
    effect.Play();
    Frame(quiet);
    EXPECT_TRUE(quiet.Particles().empty());

    ParticleSimulation hidden;
    // Emission is switched back on so that the inactive object alone is what keeps this simulation
    // empty.
    effect.EmissionEnabled = true;
    effect.GetGameObject().SetActive(false);
    effect.Play();
    Frame(hidden);
    EXPECT_TRUE(hidden.Particles().empty());
}

TEST_F(ParticleSimulationTest, LeavesTheGamesRandomDrawsAlone) {
    Random::ResetDrawCount();
    ParticleSimulation sim;
    effect.Play();
    for (int i = 0; i < 4; ++i) Frame(sim);
    // Without particles the zero below would prove nothing.
    EXPECT_FALSE(sim.Particles().empty());
    EXPECT_EQ(Random::DrawCount(), 0u);
}

}  // namespace
}  // namespace upshot::render
