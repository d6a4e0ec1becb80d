// The cube wobble spring: start rule, fixed sub-steps, the value-only stop test.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/SpringSimulator3D.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A record whose first evaluation has run, so kicks count from now on.
SpringSimulator3D Settled() {
    SpringSimulator3D spring;
    spring.Simulate(kFrame);
    return spring;
}

/// One axis integrated by hand over explicit sub-steps.
struct ReferenceAxis {
    float value = 0;
    float velocity = 0;
    void Run(const std::vector<float>& subSteps, float damping, float mass, float stiffness) {
        for (float h : subSteps) {
            const float acceleration = (-stiffness * value - damping * velocity) / mass;
            velocity += h * acceleration;
            value += h * velocity;
        }
    }
};

TEST(SpringSimulator3DTest, FreshRecordStopsAtZeroAfterOneFrame) {
    SpringSimulator3D fresh;
    EXPECT_TRUE(fresh.IsActive());
    fresh.Simulate(kFrame);
    EXPECT_EQ(fresh.Value(), Vec3(0));
    EXPECT_FALSE(fresh.IsActive());

    // The initial value is only reported; the springs still start from 0.
    SpringSimulator3D placed(Vec3(1, 2, 3));
    EXPECT_EQ(placed.Value(), Vec3(1, 2, 3));
    placed.Simulate(kFrame);
    EXPECT_EQ(placed.Value(), Vec3(0));
    EXPECT_FALSE(placed.IsActive());
}

TEST(SpringSimulator3DTest, KickBeforeTheFirstFrameIsLost) {
    SpringSimulator3D spring;
    spring.AddVelocity(Vec3(0, 1, 0));
    spring.Simulate(kFrame);
    EXPECT_EQ(spring.Value(), Vec3(0));
    EXPECT_EQ(spring.Velocity(), Vec3(0));
    EXPECT_FALSE(spring.IsActive());
}

TEST(SpringSimulator3DTest, UpwardKickRisesReturnsWithoutCrossingAndStops) {
    SpringSimulator3D spring = Settled();
    spring.AddVelocity(Vec3(0, 1, 0));
    ASSERT_TRUE(spring.IsActive());

    std::vector<float> ys;
    while (spring.IsActive() && ys.size() < 600) {
        spring.Simulate(kFrame);
        ys.push_back(spring.Value().y);
        EXPECT_EQ(spring.Value().x, 0.0f);
    }
    ASSERT_FALSE(spring.IsActive()) << "the wobble never settled";
    ASSERT_GE(ys.size(), 3u);

    size_t peak = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
        EXPECT_GT(ys[i], 0.0f) << "crossed zero at frame " << i;
        if (ys[i] > ys[peak]) peak = i;
    }
    EXPECT_GT(peak, 0u);
    for (size_t i = 1; i < peak; ++i) EXPECT_GT(ys[i], ys[i - 1]) << "frame " << i;
    for (size_t i = peak + 1; i < ys.size(); ++i) EXPECT_LT(ys[i], ys[i - 1]) << "frame " << i;
    // It stops in the first frame within the threshold, not later.
    EXPECT_LE(ys.back(), SpringSimulator3D::kRestThreshold);
    EXPECT_GT(ys[ys.size() - 2], SpringSimulator3D::kRestThreshold);

    // Stopped means frozen, although the spring is still moving.
    const Vec3 frozen = spring.Value();
    EXPECT_NE(spring.Velocity().y, 0.0f);
    spring.Simulate(kFrame);
    EXPECT_EQ(spring.Value(), frozen);
}

TEST(SpringSimulator3DTest, ZeroFrameKeepsValuesAndStopsOnValuesOnly) {
    // Kicked but not yet moved: all values are 0, so the record stops with its velocity intact.
    SpringSimulator3D kicked = Settled();
    kicked.AddVelocity(Vec3(0, 1, 0));
    kicked.Simulate(0.0f);
    EXPECT_EQ(kicked.Value(), Vec3(0));
    EXPECT_EQ(kicked.Velocity(), Vec3(0, 1, 0));
    EXPECT_FALSE(kicked.IsActive());
    kicked.AddVelocity(Vec3(0, 1, 0));
    EXPECT_TRUE(kicked.IsActive());
    EXPECT_EQ(kicked.Velocity(), Vec3(0, 2, 0));

    // In motion away from zero: a zero frame changes nothing and the record runs on.
    SpringSimulator3D moving = Settled();
    moving.AddVelocity(Vec3(0, 1, 0));
    for (int i = 0; i < 3; ++i) moving.Simulate(kFrame);
    const Vec3 value = moving.Value();
    const Vec3 velocity = moving.Velocity();
    moving.Simulate(0.0f);
    EXPECT_EQ(moving.Value(), value);
    EXPECT_EQ(moving.Velocity(), velocity);
    EXPECT_TRUE(moving.IsActive());
}

TEST(SpringSimulator3DTest, NonFiniteFrameLeavesTheSpringAsItIs) {
    SpringSimulator3D spring = Settled();
    spring.AddVelocity(Vec3(1, 1, 0));
    for (int i = 0; i < 3; ++i) spring.Simulate(kFrame);
    const Vec3 value = spring.Value();
    spring.Simulate(std::numeric_limits<float>::infinity());
    spring.Simulate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(spring.Value(), value);
    EXPECT_TRUE(spring.IsActive());
}

struct SubStepCase {
    const char* name;
    float frame;
    std::vector<float> subSteps;  // what one frame must integrate
    float damping, mass, stiffness;
};

TEST(SpringSimulator3DTest, FrameIsSplitIntoFixedSubStepsAndARemainder) {
    const float step = SpringSimulator3D::Spring::kStepSize;
    ASSERT_EQ(step, 0.016666668f);
    const std::vector<SubStepCase> cases = {
        {"one step", kFrame, {step}, 26, 1, 169},
        {"two full steps", 1.0f / 30.0f, {step, step}, 26, 1, 169},
        {"full step and remainder", 0.02f, {step, 0.02f - step}, 26, 1, 169},
        {"shorter than a step", 0.005f, {0.005f}, 26, 1, 169},
        {"long frame", 0.05f, {step, step, 0.05f - step * 2.0f}, 26, 1, 169},
        {"designer coefficients", 0.02f, {step, 0.02f - step}, 4, 2, 50},
    };
    for (const SubStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpringSimulator3D spring = Settled();
        spring.damping = c.damping;
        spring.mass = c.mass;
        spring.stiffness = c.stiffness;
        spring.AddVelocity(Vec3(0.5f, 1.0f, -0.25f));
        ReferenceAxis axes[3] = {{0, 0.5f}, {0, 1.0f}, {0, -0.25f}};

        // Two frames, the second after the designer doubled the stiffness: the coefficients
        // are read on every frame.
        for (int frame = 0; frame < 2; ++frame) {
            if (frame == 1) spring.stiffness *= 2;
            spring.Simulate(c.frame);
            for (int i = 0; i < 3; ++i) {
                axes[i].Run(c.subSteps, spring.damping, spring.mass, spring.stiffness);
                EXPECT_FLOAT_EQ(spring.Value()[i], axes[i].value) << "frame " << frame;
                EXPECT_FLOAT_EQ(spring.Velocity()[i], axes[i].velocity) << "frame " << frame;
            }
        }
    }
}

TEST(SpringSimulator3DTest, EndValueMovesTheRestPositionAndReactivates) {
    SpringSimulator3D spring = Settled();
    ASSERT_FALSE(spring.IsActive());
    spring.UpdateEndValue(Vec3(1, 0, 0));
    EXPECT_TRUE(spring.IsActive());
    EXPECT_EQ(spring.Velocity(), Vec3(0));
    for (int i = 0; i < 120; ++i) spring.Simulate(kFrame);
    EXPECT_NEAR(spring.Value().x, 1.0f, 0.001f);
    EXPECT_TRUE(spring.IsActive());  // the stop test looks for zero, not for the end value
}

TEST(SpringSimulator3DTest, SimulateUsesTheEngineFrameInGameTime) {
    Engine engine;
    engine.SetTimeScale(0.5f);
    engine.Step(1.0f / 30.0f);

    SpringSimulator3D fromEngine = Settled();
    fromEngine.AddVelocity(Vec3(0, 1, 0));
    SpringSimulator3D direct = fromEngine;
    fromEngine.Simulate();
    direct.Simulate(engine.Time().DeltaTime);
    EXPECT_EQ(fromEngine.Value(), direct.Value());
    EXPECT_GT(fromEngine.Value().y, 0.0f);

    SpringSimulator3D unscaled = Settled();
    unscaled.AddVelocity(Vec3(0, 1, 0));
    unscaled.Simulate(1.0f / 30.0f);
    EXPECT_NE(fromEngine.Value(), unscaled.Value());
}

}  // namespace
}  // namespace upshot
