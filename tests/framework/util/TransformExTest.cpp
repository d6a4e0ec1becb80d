// Clearing and listing the children of a scene object.

#include <gtest/gtest.h>

#include "framework/util/TransformEx.h"
#include "framework/util/TransformExtensions.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

// Lists and clears the children of one root that has three children, the second inactive, and a
// grandchild under the first. The fixture builds a fresh engine and tree for each test, so objects
// destroyed in one test are not missing in another. Handles taken before a destruction tell
// afterwards whether an object still lives, which the plain references cannot.
class TransformExTest : public ::testing::Test {
protected:
    // Declared first because the references below are initialised through it in declaration order;
    // a child also needs its parent's reference to be set already.
    Engine engine;
    GameObject& root = engine.CreateObject("root");
    GameObject& a = engine.CreateObject("a", &root.GetTransform());
    GameObject& b = engine.CreateObject("b", &root.GetTransform());
    GameObject& c = engine.CreateObject("c", &root.GetTransform());
    GameObject& grandchild = engine.CreateObject("grandchild", &a.GetTransform());

    void SetUp() override { b.SetActive(false); }
};

TEST_F(TransformExTest, FirstLevelChildrenInOrderWithOrWithoutInactiveOnes) {
    auto names = [](const std::vector<Transform*>& list) {
        std::vector<std::string> out;
        for (Transform* t : list) out.push_back(t->GetGameObject().Name());
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}),
              names(TransformExtensions::QV_GetFirstLevelChildren(root.GetTransform(), true)));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}),
              names(TransformExtensions::QV_GetFirstLevelChildren(root.GetTransform(), false)));
    // Under an inactive parent every child counts as inactive.
    root.SetActive(false);
    EXPECT_TRUE(TransformExtensions::QV_GetFirstLevelChildren(root.GetTransform(), false).empty());
}

TEST_F(TransformExTest, DeferredDestructionTakesEveryChildAtTheEndOfTheFrame) {
    ObjectHandle ha(&a), hb(&b), hg(&grandchild);
    EXPECT_EQ(&root.GetTransform(), &TransformEx::QV_DestroyAllChildren(root.GetTransform()));
    // The children are still attached after the call and go only with the engine step, which sets
    // this variant apart from the immediate one.
    EXPECT_EQ(3u, root.GetTransform().ChildCount());
    engine.Step(1.0f / 60);
    EXPECT_EQ(0u, root.GetTransform().ChildCount());
    EXPECT_FALSE(ha || hb || hg);
}

TEST_F(TransformExTest, ImmediateDestructionTakesEveryChildNow) {
    // The grandchild's handle shows that whole subtrees go, the root's that the parent itself
    // survives.
    ObjectHandle hb(&b), hg(&grandchild), hroot(&root);
    EXPECT_EQ(&root.GetTransform(),
              &TransformEx::QV_DestroyImmediateAllChildren(root.GetTransform()));
    EXPECT_EQ(0u, root.GetTransform().ChildCount());
    EXPECT_FALSE(hb || hg);
    EXPECT_TRUE(hroot);
}

}  // namespace
}  // namespace upshot
