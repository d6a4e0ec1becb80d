// The rigid-body world with the real physics library: gravity, forces in each mode, drag,
// kinematic bodies, the explosion rule, torque, collisions.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {
namespace {

constexpr float kDt = 1.0f / 60;

class PhysicsWorldTest : public ::testing::Test {
protected:
    Engine engine;
    PhysicsWorld world{engine};

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    Rigidbody& AddBox(Vec3 position, Vec3 size = Vec3(1), float mass = 1, bool gravity = true) {
        GameObject& go = engine.CreateObject("box");
        go.GetTransform().SetPosition(position);
        go.AddComponent<BoxCollider>().SetSize(size);
        Rigidbody& rb = go.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        rb.SetUseGravity(gravity);
        rb.SetAngularDrag(0);
        return rb;
    }
};

TEST_F(PhysicsWorldTest, BodyFallsHalfGTSquaredInOneSecond) {
    EXPECT_EQ(world.Gravity(), Vec3(0, -9.81f, 0));
    Rigidbody& rb = AddBox(Vec3(3, 10, -0.5f));
    Rigidbody& bare = engine.CreateObject("no collider").AddComponent<Rigidbody>();
    Frames(60);
    EXPECT_NEAR(bare.GetTransform().Position().y, rb.GetTransform().Position().y - 10, 1e-4f);
    // Semi-implicit stepping overshoots the exact 4.905 m by (1 + 1/60).
    EXPECT_NEAR(rb.GetTransform().Position().y, 10 - 0.5f * 9.81f, 0.1f);
    EXPECT_NEAR(rb.Velocity().y, -9.81f, 0.05f);
    EXPECT_FLOAT_EQ(rb.GetTransform().Position().x, 3);
    EXPECT_FLOAT_EQ(rb.GetTransform().Position().z, -0.5f);
}

TEST_F(PhysicsWorldTest, ForceModesChangeVelocityOnceAndOnlyForOneStep) {
    struct Case {
        ForceMode mode;
        float mass;
        Vec3 input;
        Vec3 expected;  // velocity after the first step, and after every later one
    } cases[] = {
        {ForceMode::Impulse, 2, {4, 0, 0}, {2, 0, 0}},
        {ForceMode::Impulse, 0.5f, {0, 1, -1}, {0, 2, -2}},
        {ForceMode::VelocityChange, 4, {3, 0, 0}, {3, 0, 0}},
        {ForceMode::Force, 2, {120, 0, 0}, {1, 0, 0}},        // F / m · dt
        {ForceMode::Acceleration, 3, {0, 60, 0}, {0, 1, 0}},  // a · dt
    };
    for (const Case& c : cases) {
        // Added in the frame the body is made, before the world has built it.
        Rigidbody& rb = AddBox(Vec3(0), Vec3(0.5f), c.mass, false);
        rb.AddForce(c.input, c.mode);
        EXPECT_FALSE(rb.HasBody());
        Frames(1);
        ASSERT_TRUE(rb.HasBody());
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(glm::length(rb.Velocity() - c.expected), 0, 1e-4f)
                << "mode " << int(c.mode) << " mass " << c.mass << " after step " << i + 1;
            Frames(1);
        }
        engine.DestroyImmediate(rb.GetGameObject());
    }
}

TEST_F(PhysicsWorldTest, ImpulseAddsToExistingVelocityAndWakesASleepingBody) {
    Rigidbody& rb = AddBox(Vec3(0), Vec3(1), 1, false);
    Frames(200);  // at rest for more than the library's two seconds: asleep
    ASSERT_TRUE(rb.IsSleeping());
    rb.AddForce(Vec3(0, 0, 3), ForceMode::Impulse);
    rb.AddForce(Vec3(0, 0, 1), ForceMode::Impulse);
    Frames(1);
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_NEAR(rb.Velocity().z, 4, 1e-4f);
    EXPECT_NEAR(rb.GetTransform().Position().z, 4 * kDt, 1e-4f);
}

TEST_F(PhysicsWorldTest, LinearDragDampsVelocityByOnePlusDragTimesDtPerStep) {
    Rigidbody& free = AddBox(Vec3(0, 0, 0), Vec3(0.5f), 1, false);
    Rigidbody& dragged = AddBox(Vec3(0, 5, 0), Vec3(0.5f), 1, false);
    dragged.SetDrag(2);
    free.SetVelocity(Vec3(10, 0, 0));
    dragged.SetVelocity(Vec3(10, 0, 0));
    Frames(60);
    EXPECT_NEAR(free.Velocity().x, 10, 1e-4f);
    EXPECT_NEAR(dragged.Velocity().x, 10 * std::pow(1 / (1 + 2 * kDt), 60.0f), 1e-3f);
    EXPECT_LT(dragged.GetTransform().Position().x, free.GetTransform().Position().x - 3);
}

TEST_F(PhysicsWorldTest, KinematicBodyIgnoresGravityAndForcesButFollowsItsTransform) {
    Rigidbody& platform = AddBox(Vec3(0, 0, 0), Vec3(4, 1, 4));
    platform.SetIsKinematic(true);
    platform.AddForce(Vec3(0, 100, 0), ForceMode::Impulse);
    Frames(60);
    EXPECT_EQ(platform.GetTransform().Position(), Vec3(0));

    platform.GetTransform().SetPosition(Vec3(0, -2, 0));
    Frames(1);
    btRigidBody* body = world.FindBody(platform);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->getWorldTransform().getOrigin().y(), -2, 1e-5f);

    // A dynamic box lands on it and stays on top (half heights 0.5 + 0.5 above y = -2).
    Rigidbody& box = AddBox(Vec3(0, 1, 0));
    Frames(120);
    EXPECT_NEAR(box.GetTransform().Position().y, -1, 0.05f);
    EXPECT_EQ(platform.GetTransform().Position(), Vec3(0, -2, 0));
}

TEST_F(PhysicsWorldTest, SwitchingKinematicOffLetsTheBodyFall) {
    Rigidbody& rb = AddBox(Vec3(0));
    rb.SetIsKinematic(true);
    Frames(10);
    EXPECT_EQ(rb.GetTransform().Position(), Vec3(0));
    rb.SetIsKinematic(false);
    Frames(30);
    EXPECT_LT(rb.GetTransform().Position().y, -0.5f);
    EXPECT_EQ(world.BodyCount(), 1u);
}

TEST_F(PhysicsWorldTest, ExplosionFallsOffLinearlyAndStopsAtTheRadius) {
    const Vec3 centre(5, 1, 0);
    struct Case {
        Vec3 offset;  // body's centre of mass relative to the explosion centre
        float radius;
        float expectedSpeed;  // force 10, mass 2: 5 × (1 − distance / radius)
    } cases[] = {
        {{1, 0, 0}, 4, 5 * 0.75f},  {{0, 0, -2}, 4, 5 * 0.5f},
        {{0, -3, 0}, 4, 5 * 0.25f}, {{0, 4.5f, 0}, 4, 0},  // beyond the radius
        {{10, 0, 0}, 0, 5},                                // radius 0: no limit, no falloff
    };
    for (const Case& c : cases) {
        Rigidbody& rb = AddBox(centre + c.offset, Vec3(0.2f), 2, false);
        rb.AddExplosionForce(10, centre, c.radius, 0, ForceMode::Impulse);
        Frames(1);
        Vec3 v = rb.Velocity();
        EXPECT_NEAR(glm::length(v), c.expectedSpeed, 1e-4f) << "offset y " << c.offset.y;
        if (c.expectedSpeed > 0) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(c.offset)), 1, 1e-5f);
        }
        engine.DestroyImmediate(rb.GetGameObject());
    }
}

TEST_F(PhysicsWorldTest, UpwardsModifierLiftsABodyLevelWithTheCentre) {
    const Vec3 centre(0, 2, 0);
    Rigidbody& rb = AddBox(centre + Vec3(2, 0, 0), Vec3(0.2f), 1, false);
    rb.AddExplosionForce(6, centre, 4, 1, ForceMode::Impulse);
    Frames(1);
    // Direction from the lowered centre (0, 1, 0); strength from the true distance 2.
    const Vec3 expected = glm::normalize(Vec3(2, 1, 0)) * (6 * 0.5f);
    EXPECT_NEAR(glm::length(rb.Velocity() - expected), 0, 1e-4f);
    EXPECT_GT(rb.Velocity().y, 1);

    // A body exactly at the lowered centre is pushed straight up.
    Rigidbody& below = AddBox(centre - Vec3(0, 1, 0), Vec3(0.2f), 1, false);
    below.AddExplosionForce(6, centre, 4, 1, ForceMode::VelocityChange);
    Frames(1);
    EXPECT_NEAR(glm::length(below.Velocity() - Vec3(0, 6 * 0.75f, 0)), 0, 1e-4f);
}

TEST_F(PhysicsWorldTest, ExplosionUsesTheCentreOfMassOfTheColliders) {
    // The collider sits off the object's origin; the explosion at the origin pushes along +x.
    GameObject& go = engine.CreateObject("piece");
    go.AddComponent<BoxCollider>().SetCenter(Vec3(1, 0, 0));
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    EXPECT_EQ(rb.WorldCenterOfMass(), Vec3(1, 0, 0));
    rb.AddExplosionForce(4, Vec3(0), 2, 0, ForceMode::VelocityChange);
    Frames(1);
    EXPECT_NEAR(glm::length(rb.Velocity() - Vec3(2, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(rb.WorldCenterOfMass() - Vec3(1 + 2 * kDt, 0, 0)), 0, 1e-5f);
    EXPECT_NEAR(go.GetTransform().Position().x, 2 * kDt, 1e-5f);
}

TEST_F(PhysicsWorldTest, TorqueInForceModeActsForOneStepOnly) {
    // A unit cube of mass 1: inertia 1/6 about every axis.
    Rigidbody& rb = AddBox(Vec3(0), Vec3(1), 1, false);
    Frames(1);
    rb.AddTorque(Vec3(0, 0, 2));
    Frames(1);
    const float expected = 2 * kDt * 6;
    EXPECT_NEAR(rb.AngularVelocity().z, expected, 1e-3f);
    Frames(5);
    EXPECT_NEAR(rb.AngularVelocity().z, expected, 1e-3f);
    EXPECT_NEAR(glm::length(rb.Velocity()), 0, 1e-6f);

    rb.AddTorque(Vec3(0.5f, 0, 0), ForceMode::Impulse);
    Frames(1);
    EXPECT_NEAR(rb.AngularVelocity().x, 0.5f * 6, 1e-2f);
}

TEST_F(PhysicsWorldTest, AngularDragDampsSpin) {
    Rigidbody& rb = AddBox(Vec3(0), Vec3(1), 1, false);
    rb.SetAngularDrag(3);
    rb.SetAngularVelocity(Vec3(0, 2, 0));
    Frames(30);
    EXPECT_NEAR(rb.AngularVelocity().y, 2 * std::pow(1 / (1 + 3 * kDt), 30.0f), 1e-3f);
}

TEST_F(PhysicsWorldTest, BoxesCollideInsteadOfPassingThrough) {
    // Two debris-like boxes thrown at each other, no gravity.
    Rigidbody& left = AddBox(Vec3(-2, 0, 0), Vec3(0.5f), 1, false);
    Rigidbody& right = AddBox(Vec3(2, 0, 0), Vec3(0.5f), 1, false);
    left.SetVelocity(Vec3(5, 0, 0));
    right.SetVelocity(Vec3(-5, 0, 0));
    Frames(60);
    const float gap = right.GetTransform().Position().x - left.GetTransform().Position().x;
    EXPECT_GT(gap, 0.45f);
    EXPECT_GT(right.Velocity().x, 0);  // bounced back or at least stopped approaching
    EXPECT_LE(left.Velocity().x, 0.01f);

    // A box dropped onto another falling one stays above it.
    Rigidbody& floor = AddBox(Vec3(10, 0, 0), Vec3(2, 0.5f, 2));
    floor.SetIsKinematic(true);
    Rigidbody& lower = AddBox(Vec3(10, 1, 0), Vec3(0.5f));
    Rigidbody& upper = AddBox(Vec3(10, 3, 0), Vec3(0.5f));
    Frames(120);
    EXPECT_NEAR(lower.GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(upper.GetTransform().Position().y, 1.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, BodiesOfOneCollisionGroupPassThroughEachOtherAndHitTheRest) {
    struct Case {
        uint32_t left, right;
        bool collide;
    };
    const Case cases[] = {{0, 0, true}, {3, 3, false}, {3, 4, true}, {3, 0, true}, {0, 3, true}};
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " against " + std::to_string(c.right));
        Rigidbody& left = AddBox(Vec3(-2, y, 0), Vec3(0.5f), 1, false);
        Rigidbody& right = AddBox(Vec3(2, y, 0), Vec3(0.5f), 1, false);
        y += 10;
        left.SetCollisionGroup(c.left);
        right.SetCollisionGroup(c.right);
        left.SetVelocity(Vec3(5, 0, 0));
        right.SetVelocity(Vec3(-5, 0, 0));
        Frames(60);
        const float gap = right.GetTransform().Position().x - left.GetTransform().Position().x;
        if (c.collide) {
            EXPECT_GT(gap, 0.45f);
            EXPECT_GE(right.Velocity().x, 0);
        } else {
            EXPECT_NEAR(gap, -6, 0.01f) << "they should have passed through each other";
            EXPECT_FLOAT_EQ(right.Velocity().x, -5);
        }
    }
    EXPECT_NE(Rigidbody::NewCollisionGroup(), 0u);
    EXPECT_NE(Rigidbody::NewCollisionGroup(), Rigidbody::NewCollisionGroup());
}

TEST_F(PhysicsWorldTest, ACollisionGroupGivenToSimulatedTouchingBodiesParts) {
    // Two boxes resting one in the other's margin already touch: a group given afterwards still
    // lets them part, and taking it away makes them collide again.
    Rigidbody& lower = AddBox(Vec3(0, 0, 0), Vec3(0.5f), 1, false);
    Rigidbody& upper = AddBox(Vec3(0, 0.51f, 0), Vec3(0.5f), 1, false);
    Frames(2);
    ASSERT_GT(world.BulletWorld().getDispatcher()->getNumManifolds(), 0);
    const uint32_t group = Rigidbody::NewCollisionGroup();
    lower.SetCollisionGroup(group);
    upper.SetCollisionGroup(group);
    upper.SetVelocity(Vec3(0, -3, 0));
    Frames(20);
    EXPECT_LT(upper.GetTransform().Position().y, -0.4f) << "the upper box fell through";
    EXPECT_FLOAT_EQ(lower.GetTransform().Position().y, 0);

    upper.GetTransform().SetPosition(Vec3(0, 2, 0));
    upper.SetCollisionGroup(0);
    Frames(60);
    EXPECT_GT(upper.GetTransform().Position().y - lower.GetTransform().Position().y, 0.45f)
        << "the upper box should have hit the lower one";
    EXPECT_LT(lower.Velocity().y, -0.5f) << "the lower box should have been pushed";
}

TEST_F(PhysicsWorldTest, ABodyUnderAnotherBodyIsPlacedInItsParentsNewFrame) {
    // Bodies are placed in the order they were made: a body under the falling parent, the
    // parent, then another under it, whose parent's frame has changed since the first was
    // placed; the last must be placed in the frame the parent has now.
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetPosition(Vec3(0, 10, 0));
    auto child = [&](Vec3 local) -> Rigidbody& {
        GameObject& go = engine.CreateObject("child", &parent.GetTransform());
        go.GetTransform().SetLocalPosition(local);
        go.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
        Rigidbody& rb = go.AddComponent<Rigidbody>();
        rb.SetUseGravity(false);
        return rb;
    };
    Rigidbody& first = child(Vec3(-3, 0, 0));
    parent.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
    parent.AddComponent<Rigidbody>().SetVelocity(Vec3(0, -4, 0));
    Rigidbody& second = child(Vec3(3, 0, 0));
    Frames(10);
    ASSERT_LT(parent.GetTransform().Position().y, 9.5f);
    ASSERT_NE(world.FindBody(first), nullptr);
    const btVector3 origin = world.FindBody(second)->getWorldTransform().getOrigin();
    const Vec3 shown = second.GetTransform().Position();
    EXPECT_NEAR(shown.y, origin.y(), 1e-4f) << "where its body is: the parent's fall undone";
    EXPECT_NEAR(shown.y, 10, 1e-4f);
}

TEST_F(PhysicsWorldTest, ScaleAndCapsuleShapeTheBody) {
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetLocalScale(Vec3(2, 2, 2));
    GameObject& go = engine.CreateObject("capsule", &parent.GetTransform());
    go.GetTransform().SetLocalScale(Vec3(1, 1, 0.5f));
    CapsuleCollider& capsule = go.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.25f);
    capsule.SetHeight(2);
    capsule.SetDirection(0);
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    Frames(1);
    btVector3 lo, hi;
    world.FindBody(rb)->getAabb(lo, hi);
    // World scale (2, 2, 1): length 2 × 2 along x, radius 0.25 × max(2, 1) across.
    EXPECT_NEAR(hi.x() - lo.x(), 4, 0.01f);
    EXPECT_NEAR(hi.y() - lo.y(), 1, 0.01f);
    EXPECT_NEAR(hi.z() - lo.z(), 1, 0.01f);

    // Changing a collider rebuilds the shape at the next step.
    capsule.SetDirection(1);
    Frames(1);
    world.FindBody(rb)->getAabb(lo, hi);
    EXPECT_NEAR(hi.y() - lo.y(), 4, 0.01f);
    EXPECT_EQ(world.BodyCount(), 1u);

    EXPECT_THROW(capsule.SetDirection(3), std::out_of_range);
}

TEST_F(PhysicsWorldTest, MovingADynamicBodyByItsTransformTeleportsIt) {
    Rigidbody& rb = AddBox(Vec3(0), Vec3(1), 1, false);
    rb.SetVelocity(Vec3(1, 0, 0));
    Frames(1);
    rb.GetTransform().SetPosition(Vec3(0, 20, 0));
    Frames(1);
    EXPECT_NEAR(rb.GetTransform().Position().y, 20, 1e-5f);
    EXPECT_NEAR(rb.GetTransform().Position().x, kDt, 1e-5f);
    EXPECT_NEAR(rb.Velocity().x, 1, 1e-5f);
}

/// A burst of debris as the game makes one: boxes under a turned, scaled parent thrown apart by
/// an explosion, colliding, one box at rest that falls asleep, a kinematic box moved by game
/// code, and a box teleported by game code. Stepped in frames of `stepsPerFrame` fixed steps
/// (game code acts between frames, at the same simulated times whatever the frame length); the
/// world poses of the boxes after every 12 fixed steps.
/// With `longestStep`, the world may take a frame's steps together (see SetLongestStep).
std::vector<std::pair<Vec3, Quat>> DebrisPoses(int stepsPerFrame, float longestStep = 0) {
    constexpr float kStep = 1.0f / 64;  // exact in binary: frames of 1, 2, 3 or 4 steps add up
    Engine engine;
    PhysicsWorld world(engine);
    world.SetLongestStep(longestStep);
    engine.SetFixedStep(kStep, 4);
    GameObject& burst = engine.CreateObject("burst");
    burst.GetTransform().SetPosition(Vec3(1, 2, 0.5f));
    burst.GetTransform().SetRotation(QuatFromEulerDegrees(Vec3(0, 90, 0)));
    burst.GetTransform().SetLocalScale(Vec3(1.5f));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 8; ++i) {
        GameObject& piece = engine.CreateObject("piece", &burst.GetTransform());
        piece.GetTransform().SetLocalPosition(
            Vec3(float(i & 1) - 0.5f, float((i >> 1) & 1) - 0.5f, float((i >> 2) & 1) - 0.5f) *
            0.5f);
        piece.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
        Rigidbody& rb = piece.AddComponent<Rigidbody>();
        rb.SetMass(0.5f + 0.1f * float(i));
        rb.SetDrag(0.2f * float(i % 3));
        rb.AddExplosionForce(6, Vec3(1, 1.6f, 0.5f), 3, 0.5f, ForceMode::Impulse);
        rb.AddTorque(Vec3(float(i) - 3, 2, 1), ForceMode::Force);
        bodies.push_back(&rb);
    }
    auto box = [&](Vec3 at, bool gravity) -> Rigidbody& {
        GameObject& go = engine.CreateObject("box");
        go.GetTransform().SetPosition(at);
        go.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
        Rigidbody& rb = go.AddComponent<Rigidbody>();
        rb.SetUseGravity(gravity);
        bodies.push_back(&rb);
        return rb;
    };
    // Drifting slower than the library's sleeping threshold: it moves for 2 s and then falls
    // asleep, in a step that need not be the last of its frame.
    Rigidbody& sleeper = box(Vec3(20, 0, 0), false);
    sleeper.SetVelocity(Vec3(0.3f, 0, 0));
    Rigidbody& kinematic = box(Vec3(1, -3, 0.5f), false);
    kinematic.SetIsKinematic(true);
    Rigidbody& teleported = box(Vec3(-20, 0, 0), true);

    std::vector<std::pair<Vec3, Quat>> poses;
    for (int step = 0; step < 12 * 25;) {
        engine.Step(kStep * float(stepsPerFrame));
        step += stepsPerFrame;
        // Game code, between frames, at the same simulated times for every frame length.
        if (step % 12 != 0) continue;
        for (const Rigidbody* rb : bodies)
            poses.emplace_back(rb->GetTransform().Position(), rb->GetTransform().Rotation());
        if (step == 12 * 3) teleported.GetTransform().SetPosition(Vec3(-20, 5, 1));
        if (step % 24 == 0)
            kinematic.GetTransform().SetPosition(Vec3(1, -3 + 0.1f * float(step / 24), 0.5f));
        if (step == 12 * 20) {
            EXPECT_FALSE(world.FindBody(sleeper)->isActive());
            sleeper.AddForce(Vec3(0, 1, 0), ForceMode::Impulse);
        }
    }
    return poses;
}

TEST_F(PhysicsWorldTest, FramesOfSeveralStepsMoveObjectsExactlyAsFramesOfOne) {
    // Between the fixed steps of one frame the objects are left where they were; the last step
    // places them. The simulation and what game code sees between frames must not change:
    // unless the world may take steps together, and also when it may take none (its longest
    // step is the fixed step itself).
    const auto single = DebrisPoses(1);
    ASSERT_EQ(single.size(), size_t(25 * 11));
    for (float longest : {0.0f, 1.0f / 64}) {
        for (int steps : {2, 3, 4}) {
            const auto several = DebrisPoses(steps, longest);
            ASSERT_EQ(several.size(), single.size());
            for (size_t i = 0; i < single.size(); ++i) {
                ASSERT_EQ(several[i].first, single[i].first)
                    << steps << " steps a frame, pose " << i << ", longest " << longest;
                ASSERT_EQ(several[i].second, single[i].second)
                    << steps << " steps a frame, pose " << i << ", longest " << longest;
            }
        }
    }
}

/// The lengths of the steps the physics library simulated.
void RecordStep(btDynamicsWorld* world, btScalar timeStep) {
    static_cast<std::vector<float>*>(world->getWorldUserInfo())->push_back(timeStep);
}

TEST_F(PhysicsWorldTest, ALateFrameSimulatesItsStepsInFewerLongerOnes) {
    constexpr float kStep = 1.0f / 64;
    struct Case {
        float longest;
        int steps;  // fixed steps the frame runs
        std::vector<float> simulated;
    };
    const Case cases[] = {
        {3 * kStep, 3, {3 * kStep}},
        {3 * kStep, 4, {2 * kStep, 2 * kStep}},
        {2 * kStep, 3, {2 * kStep, kStep}},
        {0.1f, 4, {4 * kStep}},
        {0.1f, 1, {kStep}},
        {kStep, 3, {kStep, kStep, kStep}},
        {0, 2, {kStep, kStep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, longest " + std::to_string(c.longest));
        Engine late;
        PhysicsWorld lateWorld(late);
        late.SetFixedStep(kStep, 4);
        lateWorld.SetLongestStep(c.longest);
        std::vector<float> simulated;
        lateWorld.BulletWorld().setInternalTickCallback(RecordStep, &simulated);
        auto box = [&](Vec3 at) -> Rigidbody& {
            GameObject& go = late.CreateObject("box");
            go.GetTransform().SetPosition(at);
            go.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
            Rigidbody& rb = go.AddComponent<Rigidbody>();
            rb.SetMass(2);
            rb.SetAngularDrag(0);
            return rb;
        };
        Rigidbody& pushed = box(Vec3(0));
        pushed.SetUseGravity(false);
        Rigidbody& thrown = box(Vec3(10, 0, 0));
        thrown.SetVelocity(Vec3(1, 4, 0));
        // A force and a torque act for one fixed step, however long the step that applies them.
        pushed.AddForce(Vec3(6, 0, 0), ForceMode::Force);
        pushed.AddTorque(Vec3(0, 0, 0.5f), ForceMode::Force);
        late.Step(kStep * float(c.steps));
        EXPECT_EQ(simulated, c.simulated);
        EXPECT_NEAR(pushed.Velocity().x, 6 * kStep / 2, 1e-6f);
        const float spin = pushed.AngularVelocity().z;
        // The box's inertia about z: m (x² + y²) / 12 for a 0.5 m cube.
        EXPECT_NEAR(spin, 0.5f * kStep / (2 * 0.5f / 12), 1e-4f);
        // The pieces still move where the frame's time takes them.
        EXPECT_NEAR(pushed.GetTransform().Position().x, 6 * kStep / 2 * kStep * float(c.steps),
                    1e-6f);
        const float t = kStep * float(c.steps);
        // Stepped semi-implicitly, a longer step falls further: by at most g t² / 2.
        EXPECT_NEAR(thrown.GetTransform().Position().y, 4 * t - 0.5f * 9.81f * t * t,
                    0.5f * 9.81f * t * t + 1e-5f);
        EXPECT_NEAR(thrown.GetTransform().Position().x, 10 + t, 1e-5f);
    }
}

}  // namespace
}  // namespace upshot
