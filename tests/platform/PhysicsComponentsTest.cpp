// The physics components' life in the scene: bodies made and freed with their objects, copies
// made by Instantiate, hinges.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {
namespace {

constexpr float kDt = 1.0f / 60;

// Bodies and constraints appear at the next engine step, not when a component is added, so the
// tests run Frames(1) before counting new ones. Deactivation, RemoveComponent and DestroyImmediate
// take effect at once, so their counts are checked with no frame in between.
class PhysicsComponentsTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after the engine because members are built in order and destroyed in reverse: the
    // world gets a constructed engine and is gone before that engine is.
    PhysicsWorld world{engine};

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    // Gravity and mass keep their defaults, so a box starts falling with the first frame unless
    // the test turns gravity off or holds it with a hinge.
    GameObject& AddBox(const char* name, Vec3 position, Transform* parent = nullptr) {
        GameObject& go = engine.CreateObject(name, parent);
        go.GetTransform().SetPosition(position);
        go.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
        go.AddComponent<Rigidbody>();
        return go;
    }

    /// Bodies in the world, checked against the physics library's own count.
    size_t Bodies() const {
        // An EXPECT, because gtest's fatal ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(size_t(world.BulletWorld().getNumCollisionObjects()), world.BodyCount());
        return world.BodyCount();
    }
};

TEST_F(PhysicsComponentsTest, BodiesAreFreedWithTheirObjectsAndRebuiltOnReactivation) {
    GameObject& a = AddBox("a", Vec3(0));
    GameObject& b = AddBox("b", Vec3(2, 0, 0));
    GameObject& c = AddBox("c", Vec3(4, 0, 0));
    GameObject& d = AddBox("d", Vec3(6, 0, 0));
    Frames(1);
    EXPECT_EQ(Bodies(), 4u);

    engine.Destroy(a);  // at the end of the frame
    Frames(1);
    EXPECT_EQ(Bodies(), 3u);

    b.SetActive(false);
    EXPECT_EQ(Bodies(), 2u);
    EXPECT_FALSE(b.GetComponent<Rigidbody>()->HasBody());
    Frames(3);
    EXPECT_EQ(Bodies(), 2u);
    b.SetActive(true);
    Frames(1);
    EXPECT_EQ(Bodies(), 3u);

    // The object and its collider stay in the scene; losing the Rigidbody alone must free the
    // body.
    c.RemoveComponent(*c.GetComponent<Rigidbody>());
    EXPECT_EQ(Bodies(), 2u);

    engine.DestroyImmediate(d);
    EXPECT_EQ(Bodies(), 1u);
    // The world goes first at the end of the test with b's body still in it: nothing leaks.
}

TEST_F(PhysicsComponentsTest, DestroyingAParentFreesTheBodiesOfItsChildren) {
    GameObject& debris = engine.CreateObject("debris");
    for (int i = 0; i < 8; ++i) AddBox("piece", Vec3(float(i), 0, 0), &debris.GetTransform());
    Frames(1);
    EXPECT_EQ(Bodies(), 8u);
    // Half a second is 30 frames of 1/60 s. The checks after 29 and 31 frames leave one frame on
    // each side, so rounding in the summed time cannot decide the result.
    engine.Destroy(debris, 0.5f);
    Frames(29);
    EXPECT_EQ(Bodies(), 8u);
    Frames(2);
    EXPECT_EQ(Bodies(), 0u);
}

TEST_F(PhysicsComponentsTest, DeactivationDropsQueuedForcesAndVelocity) {
    GameObject& go = AddBox("box", Vec3(0));
    Rigidbody& rb = *go.GetComponent<Rigidbody>();
    // Without gravity, a velocity other than zero at the end can come only from what was set
    // before the deactivation.
    rb.SetUseGravity(false);
    Frames(1);
    rb.SetVelocity(Vec3(1, 0, 0));
    // The velocity goes to the live body while this force waits for the next step, so both kinds
    // of state are pending when the object is switched off. If either survived, the result would
    // show an x of 1 or a y of 5.
    rb.AddForce(Vec3(0, 5, 0), ForceMode::VelocityChange);
    go.SetActive(false);
    go.SetActive(true);
    Frames(1);
    EXPECT_EQ(rb.Velocity(), Vec3(0));
}

TEST_F(PhysicsComponentsTest, InstantiatedCopiesAreIndependentBodies) {
    GameObject& prefab = engine.CreateTemplate("piece");
    prefab.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
    Rigidbody& original = prefab.AddComponent<Rigidbody>();
    original.SetMass(2);
    original.SetDrag(0.5f);
    original.SetUseGravity(false);
    Frames(2);
    EXPECT_EQ(Bodies(), 0u);  // templates are never simulated

    GameObject& first = engine.Instantiate(prefab, nullptr, Vec3(0, 0, 0), Quat(1, 0, 0, 0));
    GameObject& second = engine.Instantiate(prefab, nullptr, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    Rigidbody& r1 = *first.GetComponent<Rigidbody>();
    Rigidbody& r2 = *second.GetComponent<Rigidbody>();
    EXPECT_EQ(r1.Mass(), 2);
    EXPECT_EQ(r2.Drag(), 0.5f);
    EXPECT_FALSE(r2.UseGravity());
    // The copy has no body yet, so the impulse has to be kept until the step that builds one. It
    // then gives 4 / 2 = 2 along x; the tolerance also shows that the copied drag does not damp
    // this new velocity in the same step, which would leave about 1.983.
    r1.AddForce(Vec3(4, 0, 0), ForceMode::Impulse);  // same frame as Instantiate
    r2.SetMass(4);
    Frames(1);
    EXPECT_EQ(Bodies(), 2u);
    EXPECT_NE(world.FindBody(r1), world.FindBody(r2));
    EXPECT_NEAR(r1.Velocity().x, 2, 1e-4f);
    EXPECT_EQ(r2.Velocity(), Vec3(0));
    // Bullet stores the inverse mass, hence the reciprocal. The 4 set on this copy must reach its
    // body while the template's mass stays 2.
    EXPECT_NEAR(1 / world.FindBody(r2)->getInvMass(), 4, 1e-4f);
    EXPECT_EQ(original.Mass(), 2);
    EXPECT_EQ(prefab.GetTransform().Position(), Vec3(0));
    EXPECT_EQ(second.GetTransform().Position(), Vec3(5, 0, 0));
}

TEST_F(PhysicsComponentsTest, AWorldMadeAfterTheSceneFindsItsBodies) {
    Engine other;
    GameObject& go = other.CreateObject("early");
    go.AddComponent<BoxCollider>();
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    {
        // The inner scope ends this world before its engine, so the component outlives the world
        // and must have let go of its body by then.
        PhysicsWorld late(other);
        EXPECT_THROW(PhysicsWorld again(other), std::logic_error);
        other.Step(kDt);
        EXPECT_EQ(late.BodyCount(), 1u);
        EXPECT_LT(rb.Velocity().y, 0);
    }
    EXPECT_FALSE(rb.HasBody());
    EXPECT_EQ(world.BodyCount(), 0u);  // each engine its own world
}

TEST_F(PhysicsComponentsTest, HingeHoldsAPendulumAtItsAnchor) {
    GameObject& bob = AddBox("bob", Vec3(1, 0, 0));
    HingeJoint& hinge = bob.AddComponent<HingeJoint>();
    hinge.SetAnchor(Vec3(-1, 0, 0));  // the world origin
    hinge.SetAxis(Vec3(0, 0, 1));
    Frames(1);
    EXPECT_EQ(world.ConstraintCount(), 1u);
    EXPECT_TRUE(hinge.HasConstraint());
    // With no connected body this anchor is in world space: the bob's position (1, 0, 0) plus the
    // anchor (-1, 0, 0).
    EXPECT_EQ(hinge.ConnectedAnchor(), Vec3(0));
    float lowest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const Vec3 p = bob.GetTransform().Position();
        EXPECT_NEAR(glm::length(p), 1, 0.02f);
        EXPECT_NEAR(p.z, 0, 1e-3f);
        // The lowest point is tracked because a pendulum of length 1 released level reaches the
        // bottom after about 0.6 s and is climbing the other side when the loop ends.
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LT(lowest, -0.9f);  // it swung down
}

TEST_F(PhysicsComponentsTest, HingeLimitsStopTheSwing) {
    GameObject& bob = AddBox("bob", Vec3(1, 0, 0));
    HingeJoint& hinge = bob.AddComponent<HingeJoint>();
    hinge.SetAnchor(Vec3(-1, 0, 0));
    hinge.SetAxis(Vec3(0, 0, 1));
    hinge.SetUseLimits(true);
    hinge.SetLimits(JointLimits{-30, 30});
    Frames(120);
    // The absolute value keeps the check independent of which direction counts as positive; 3
    // degrees are allowed for the solver's give.
    EXPECT_LE(std::fabs(hinge.Angle()), 33);
    EXPECT_GT(bob.GetTransform().Position().y, -0.55f);  // sin 30° = 0.5, a little give
}

TEST_F(PhysicsComponentsTest, HingeInATemplateConnectsTheCopies) {
    GameObject& prefab = engine.CreateTemplate("door");
    GameObject& frame = engine.CreateObject("frame", &prefab.GetTransform());
    frame.AddComponent<BoxCollider>();
    frame.AddComponent<Rigidbody>().SetIsKinematic(true);
    GameObject& leaf = engine.CreateObject("leaf", &prefab.GetTransform());
    leaf.GetTransform().SetLocalPosition(Vec3(1.5f, 0, 0));
    leaf.AddComponent<BoxCollider>();
    leaf.AddComponent<Rigidbody>();
    HingeJoint& original = leaf.AddComponent<HingeJoint>();
    original.SetConnectedBody(frame.GetComponent<Rigidbody>());
    // The leaf's centre at 1.5 less 0.75 puts the hinge at x = 0.75 in the frame's space, the
    // value expected of ConnectedAnchor below.
    original.SetAnchor(Vec3(-0.75f, 0, 0));
    original.SetAxis(Vec3(0, 0, 1));
    original.SetUseLimits(true);
    original.SetLimits(JointLimits{-10, 45, 0.5f, 0.1f, 0.2f});

    GameObject& door = engine.Instantiate(prefab, nullptr, Vec3(0, 5, 0), Quat(1, 0, 0, 0));
    // Children keep their order of creation in the copy: the frame is 0, the leaf 1.
    GameObject& leafCopy = door.GetTransform().GetChild(1).GetGameObject();
    GameObject& frameCopy = door.GetTransform().GetChild(0).GetGameObject();
    HingeJoint& copy = *leafCopy.GetComponent<HingeJoint>();
    // The reference must be redirected to the frame inside the same copy; pointing at the
    // template's frame would tie the door to a body that is never simulated.
    EXPECT_EQ(copy.ConnectedBody().Get(), frameCopy.GetComponent<Rigidbody>());
    EXPECT_EQ(copy.Axis(), Vec3(0, 0, 1));
    EXPECT_TRUE(copy.UseLimits());
    EXPECT_EQ(copy.Limits().Max, 45);
    EXPECT_EQ(copy.Limits().ContactDistance, 0.2f);
    EXPECT_FALSE(original.HasConstraint());

    Frames(1);
    EXPECT_EQ(world.ConstraintCount(), 1u);
    EXPECT_NEAR(glm::length(copy.ConnectedAnchor() - Vec3(0.75f, 0, 0)), 0, 1e-4f);
    Frames(60);
    // The leaf hangs from the frame's edge: its anchor stays at (0.75, 5, 0).
    const Vec3 anchor = TransformPoint(leafCopy.GetTransform().LocalToWorldMatrix(), copy.Anchor());
    EXPECT_NEAR(glm::length(anchor - Vec3(0.75f, 5, 0)), 0, 0.02f);
    EXPECT_LT(leafCopy.GetTransform().Position().y, 5);

    // Without its connected body the hinge holds the leaf to the world where it is.
    engine.DestroyImmediate(frameCopy);
    EXPECT_EQ(world.ConstraintCount(), 0u);
    Frames(1);
    EXPECT_EQ(world.ConstraintCount(), 1u);
    EXPECT_FALSE(copy.ConnectedBody());
    engine.DestroyImmediate(door);
    EXPECT_EQ(world.ConstraintCount(), 0u);
    EXPECT_EQ(Bodies(), 0u);
}

TEST_F(PhysicsComponentsTest, RemovingAColliderReshapesTheBody) {
    GameObject& go = engine.CreateObject("twin");
    go.AddComponent<BoxCollider>().SetCenter(Vec3(-1, 0, 0));
    BoxCollider& right = go.AddComponent<BoxCollider>();
    right.SetCenter(Vec3(1, 0, 0));
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    Frames(1);
    // Two equal boxes at -1 and 1 balance at the origin; with the right one removed the centre of
    // mass moves to -1.
    EXPECT_NEAR(glm::length(rb.WorldCenterOfMass()), 0, 1e-6f);
    go.RemoveComponent(right);
    Frames(1);
    EXPECT_NEAR(glm::length(rb.WorldCenterOfMass() - Vec3(-1, 0, 0)), 0, 1e-6f);
    // The centre of mass has moved relative to the object, but the object itself must not shift.
    EXPECT_EQ(go.GetTransform().Position(), Vec3(0));
    EXPECT_EQ(world.BodyCount(), 1u);
}

}  // namespace
}  // namespace upshot
