// Copying physics components between two hierarchies by object name, and re-linking hinges.

#include <gtest/gtest.h>

#include <vector>

#include "framework/tools/CopyComponentsByGOName.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {
namespace {

// Checks the copying of bodies, colliders and hinges from one object tree to another, matched by
// object name. The fixture makes both roots and hands them to the tool as handles; a test then
// builds children on the two sides, sets the copy switches it needs and calls CopyComponents.
// Results are read from the target's components, counted with CountOf where doubles matter, and
// from the captured log, where error lines report hinges whose connected body was not found.
template <class T>
size_t CountOf(const GameObject& go) {
    size_t n = 0;
    // Goes through the whole component list, since GetComponent yields a single match and could
    // not show doubles. The cast also counts classes derived from T.
    for (auto& c : go.Components())
        if (dynamic_cast<T*>(c.get())) n++;
    return n;
}

class CopyComponentsTest : public ::testing::Test {
protected:
    // Declared first because the world and the objects below are made from it; members are
    // destroyed in reverse order, so the world goes before its engine.
    Engine engine;
    PhysicsWorld world{engine};
    LogCapture log;
    GameObject& from = engine.CreateObject("Ragdoll");
    GameObject& to = engine.CreateObject("Ragdoll");
    CopyComponentsByGOName& tool =
        engine.CreateObject("tool").AddComponent<CopyComponentsByGOName>();

    void SetUp() override {
        tool.fromGO = ObjectHandle(&from);
        tool.toGO = ObjectHandle(&to);
    }
    GameObject& Child(GameObject& parent, const char* name) {
        return engine.CreateObject(name, &parent.GetTransform());
    }
    Rigidbody& Body(GameObject& go, bool kinematic) {
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetIsKinematic(kinematic);
        return rb;
    }
};

TEST_F(CopyComponentsTest, RigidBodiesOnlyGoToNamesakesWithTheirKinematicFlag) {
    GameObject& hips = Child(from, "Hips");
    // Hips and Leg get opposite flags, so a copy that left the flag at a fixed default would fail
    // on one of them.
    Body(hips, true);
    hips.AddComponent<BoxCollider>();
    Body(Child(hips, "Leg"), false);
    // Has a namesake in the target but no body to give, so the target's Arm must end with none.
    Child(from, "Arm");
    Body(Child(from, "Tail"), false);  // no namesake in the target

    GameObject& tHips = Child(to, "Hips");
    GameObject& tLeg = Child(to, "Leg");  // at another depth: only the name counts
    GameObject& tArm = Child(to, "Arm");
    GameObject& tLeg2 = Child(tArm, "leg");  // names are case-sensitive
    tool.copyRigidbody = true;
    tool.CopyComponents();

    ASSERT_EQ(1u, CountOf<Rigidbody>(tHips));
    EXPECT_TRUE(tHips.GetComponent<Rigidbody>()->IsKinematic());
    ASSERT_EQ(1u, CountOf<Rigidbody>(tLeg));
    EXPECT_FALSE(tLeg.GetComponent<Rigidbody>()->IsKinematic());
    EXPECT_EQ(0u, CountOf<Rigidbody>(tArm));
    EXPECT_EQ(0u, CountOf<Rigidbody>(tLeg2));
    // Only copyRigidbody was switched on, so the box on Hips stays behind.
    EXPECT_EQ(0u, CountOf<BoxCollider>(tHips));
    EXPECT_EQ(std::vector<std::string>{"Copy done!"}, log.Texts(LogLevel::Info));
    // Tail has a body but no namesake, which is passed over without an error line.
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

TEST_F(CopyComponentsTest, CollidersAreCopiedWithTheirShapeAndAddedAgainOnEveryRun) {
    GameObject& part = Child(from, "Part");
    auto& box = part.AddComponent<BoxCollider>();
    // The three sizes differ, so swapped axes would show in the copy.
    box.SetSize({1, 2, 3});
    box.SetCenter({0.5f, 0, -1});
    auto& capsule = part.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.25f);
    capsule.SetCenter({0, 1, 0});
    capsule.SetHeight(3);
    capsule.SetDirection(2);
    GameObject& target = Child(to, "Part");
    tool.copyBoxColl = true;
    tool.copyCapsuleColl = true;
    tool.CopyComponents();

    auto* b = target.GetComponent<BoxCollider>();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(Vec3(1, 2, 3), b->Size());
    EXPECT_EQ(Vec3(0.5f, 0, -1), b->Center());
    auto* c = target.GetComponent<CapsuleCollider>();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0.25f, c->Radius());
    EXPECT_EQ(Vec3(0, 1, 0), c->Center());
    EXPECT_EQ(3.0f, c->Height());
    EXPECT_EQ(2, c->Direction());

    // Colliders already on the target are not replaced: the second run adds one more of each kind,
    // 1 + 1 = 2, and logs a second info line.
    tool.CopyComponents();
    EXPECT_EQ(2u, CountOf<BoxCollider>(target));
    EXPECT_EQ(2u, CountOf<CapsuleCollider>(target));
    EXPECT_EQ(2, log.Count(LogLevel::Info));
}

TEST_F(CopyComponentsTest, HingesLinkToTheFirstNamesakeAndCopyAxisAndLimits) {
    GameObject& upper = Child(from, "Upper");
    Rigidbody& upperBody = Body(upper, false);
    GameObject& lower = Child(upper, "Lower");
    Body(lower, false);
    auto& hinge = lower.AddComponent<HingeJoint>();
    hinge.SetConnectedBody(Handle<Rigidbody>(&upperBody));
    hinge.SetAutoConfigureConnectedAnchor(false);
    hinge.SetAxis({0, 0, 1});
    hinge.SetUseLimits(true);
    // The values differ from one another and are read back one by one below, so a limit that was
    // left out or swapped would show.
    hinge.SetLimits({-30, 60, 0.5f, 1.5f, 2});

    GameObject& tUpper1 = Child(to, "Upper");
    GameObject& tUpper2 = Child(to, "Upper");
    GameObject& tLower = Child(tUpper2, "Lower");
    tool.copyRigidbody = true;
    tool.copyHingeJoint = true;
    tool.CopyComponents();

    EXPECT_EQ(1u, CountOf<Rigidbody>(tUpper1));  // both namesakes receive copies
    EXPECT_EQ(1u, CountOf<Rigidbody>(tUpper2));
    auto* copy = tLower.GetComponent<HingeJoint>();
    ASSERT_NE(nullptr, copy);
    // tLower hangs under the second Upper, yet the link goes to the first one. Position in the
    // hierarchy does not decide which namesake is taken.
    EXPECT_EQ(tUpper1.GetComponent<Rigidbody>(), copy->ConnectedBody().Get());
    // Switched off on the source but on in the copy, so this setting is not carried over with the
    // axis and limits.
    EXPECT_TRUE(copy->AutoConfigureConnectedAnchor());
    EXPECT_EQ(Vec3(0, 0, 1), copy->Axis());
    EXPECT_TRUE(copy->UseLimits());
    JointLimits l = copy->Limits();
    EXPECT_EQ(-30.0f, l.Min);
    EXPECT_EQ(60.0f, l.Max);
    EXPECT_EQ(0.5f, l.Bounciness);
    EXPECT_EQ(1.5f, l.BounceMinVelocity);
    EXPECT_EQ(2.0f, l.ContactDistance);
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

TEST_F(CopyComponentsTest, AHingeBeforeItsBodyInHierarchyOrderEndsUnconnected) {
    // "Door" comes first but hangs on "Frame", whose body the target gets only later.
    GameObject& door = Child(from, "Door");
    GameObject& frame = Child(from, "Frame");
    Rigidbody& frameBody = Body(frame, true);
    Body(door, false);
    door.AddComponent<HingeJoint>().SetConnectedBody(Handle<Rigidbody>(&frameBody));
    GameObject& tDoor = Child(to, "Door");
    GameObject& tFrame = Child(to, "Frame");
    tool.copyRigidbody = true;
    tool.copyHingeJoint = true;
    tool.CopyComponents();

    // The hinge is added even though its body could not be found. Frame does receive a body later
    // in the same run, but the run does not go back to link it.
    ASSERT_NE(nullptr, tDoor.GetComponent<HingeJoint>());
    EXPECT_EQ(nullptr, tDoor.GetComponent<HingeJoint>()->ConnectedBody().Get());
    EXPECT_NE(nullptr, tFrame.GetComponent<Rigidbody>());
    EXPECT_EQ(std::vector<std::string>{"FindByName: Rigidbody Frame not found"},
              log.Texts(LogLevel::Error));
    EXPECT_TRUE(log.Contains("Copy done!"));  // the run goes on
}

TEST_F(CopyComponentsTest, AMissingNamesakeForTheConnectedBodyIsReported) {
    GameObject& a = Child(from, "A");
    Rigidbody& anchor = Body(Child(from, "Anchor"), true);
    a.AddComponent<HingeJoint>().SetConnectedBody(Handle<Rigidbody>(&anchor));
    GameObject& target = Child(to, "A");
    tool.copyHingeJoint = true;
    tool.CopyComponents();
    // Here the target has no Anchor at all. The hinge is still copied, left unconnected, and the
    // error has the same wording as for a namesake that has no body yet.
    ASSERT_NE(nullptr, target.GetComponent<HingeJoint>());
    EXPECT_FALSE(target.GetComponent<HingeJoint>()->ConnectedBody());
    EXPECT_EQ(std::vector<std::string>{"FindByName: Rigidbody Anchor not found"},
              log.Texts(LogLevel::Error));
}

TEST_F(CopyComponentsTest, InactiveObjectsTakeNoPart) {
    GameObject& hidden = Child(from, "Hidden");
    Body(hidden, false);
    hidden.SetActive(false);
    Body(Child(from, "Shown"), false);
    // Active itself, so it stays without a body only because its source is inactive.
    GameObject& tHidden = Child(to, "Hidden");
    // This inactive Shown comes before the active one, and must be passed over without stopping
    // the copy to the later namesake.
    GameObject& tShownOff = Child(to, "Shown");
    tShownOff.SetActive(false);
    GameObject& tShown = Child(to, "Shown");
    tool.copyRigidbody = true;
    tool.CopyComponents();
    EXPECT_EQ(0u, CountOf<Rigidbody>(tHidden));
    EXPECT_EQ(0u, CountOf<Rigidbody>(tShownOff));
    EXPECT_EQ(1u, CountOf<Rigidbody>(tShown));
}

TEST_F(CopyComponentsTest, ASecondRunKeepsOneBodyPerObject) {
    Body(Child(from, "Part"), true);
    GameObject& target = Child(to, "Part");
    tool.copyRigidbody = true;
    tool.CopyComponents();
    tool.CopyComponents();
    // Unlike colliders, which pile up on a second run, an object keeps a single body, still with
    // the source's kinematic flag.
    EXPECT_EQ(1u, CountOf<Rigidbody>(target));
    EXPECT_TRUE(target.GetComponent<Rigidbody>()->IsKinematic());
}

}  // namespace
}  // namespace upshot
