// Stripping the colliders of a hierarchy.

#include <gtest/gtest.h>

#include "framework/tools/ComponentDestroyerScript.h"
#include "platform/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {
namespace {

// Runs the collider stripper on a small hierarchy and checks what goes and what stays. The tool
// gets the root through a handle, so one call must cover the root and its active child yet not
// reach the separate object. Results are read straight after the call, before the engine steps, so
// a removal put off to a later frame would fail here.
TEST(ComponentDestroyerScriptTest, DestroysEveryColliderOfTheActiveHierarchyAtOnce) {
    Engine engine;
    PhysicsWorld world(engine);
    GameObject& root = engine.CreateObject("root");
    root.AddComponent<BoxCollider>();
    // A second box on the same object: removing just the first match would leave one for
    // GetComponent to find.
    root.AddComponent<BoxCollider>();
    root.AddComponent<Rigidbody>();
    GameObject& child = engine.CreateObject("child", &root.GetTransform());
    child.AddComponent<CapsuleCollider>();
    GameObject& hidden = engine.CreateObject("hidden", &root.GetTransform());
    hidden.AddComponent<BoxCollider>();
    hidden.SetActive(false);
    GameObject& other = engine.CreateObject("other");
    other.AddComponent<BoxCollider>();

    auto& tool = engine.CreateObject("tool").AddComponent<ComponentDestroyerScript>();
    tool.myObject = ObjectHandle(&root);
    tool.DestroyColliders();

    // Collider is asked for as the common base, so one lookup covers boxes and capsules.
    EXPECT_EQ(nullptr, root.GetComponent<Collider>());
    EXPECT_EQ(nullptr, child.GetComponent<Collider>());
    EXPECT_NE(nullptr, root.GetComponent<Rigidbody>());
    EXPECT_NE(nullptr, hidden.GetComponent<BoxCollider>());  // inactive: left alone
    EXPECT_NE(nullptr, other.GetComponent<BoxCollider>());
    engine.Step(1.0f / 60);  // the body lives on without colliders

    tool.myObject = ObjectHandle();
    tool.DestroyColliders();  // no object: nothing to do
}

}  // namespace
}  // namespace upshot
