// The fade-less view group switch.

#include <gtest/gtest.h>

#include "framework/gui/GUICanvasGroupAnimator.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

// Checks a panel switch that works within the call, with no frame stepped in between. The fixture
// puts a CanvasGroup on a child object and the animator on its parent. The tests then read the
// effect of opening and closing from the group's opacity, its Interactable flag and the active
// state of the view object.
class GUICanvasGroupAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject& root = engine.CreateObject("Root");
        GameObject& view = engine.CreateObject("View", &root.GetTransform());
        group = &view.AddComponent<CanvasGroup>();
        animator = &root.AddComponent<GUICanvasGroupAnimator>();
        viewObject = &view;
    }
    Engine engine;
    CanvasGroup* group = nullptr;
    GameObject* viewObject = nullptr;
    GUICanvasGroupAnimator* animator = nullptr;
};

TEST_F(GUICanvasGroupAnimatorTest, FindsTheGroupBelowItAndSwitchesItWithoutFades) {
    EXPECT_EQ(animator->viewCG.Get(), group);

    animator->ClosePanelImmediate();
    EXPECT_EQ(group->Alpha(), 0.0f);
    EXPECT_FALSE(group->Interactable);
    EXPECT_FALSE(viewObject->ActiveSelf());
    EXPECT_FALSE(animator->isPanelVisible);

    animator->OpenPanel(true);
    EXPECT_TRUE(viewObject->ActiveSelf());
    EXPECT_TRUE(group->Interactable);
    EXPECT_EQ(group->Alpha(), 0.0f) << "opening leaves the opacity at 0";

    animator->ClosePanel();
    EXPECT_FALSE(group->Interactable);
    EXPECT_TRUE(viewObject->ActiveSelf()) << "a close only blocks input";
}

TEST_F(GUICanvasGroupAnimatorTest, GuardsSkipAShownOrHiddenView) {
    group->SetAlpha(1);
    group->Interactable = false;
    animator->OpenPanel(false);  // shown: nothing
    EXPECT_FALSE(group->Interactable);

    animator->ClosePanelImmediate();
    // Set by hand as a probe: either close call clears this flag when it runs, so finding it still
    // true shows that both were skipped.
    group->Interactable = true;
    animator->ClosePanel();  // hidden: nothing
    animator->ClosePanelImmediate();
    EXPECT_TRUE(group->Interactable);
}

TEST_F(GUICanvasGroupAnimatorTest, ADesignerAssignedGroupIsKept) {
    GameObject& root = engine.CreateObject("Other");
    // The object is inactive while it is put together, so viewCG is already assigned when
    // activation starts the component. The group on the same object is a decoy that a lookup could
    // pick instead.
    root.SetActive(false);
    GameObject& elsewhere = engine.CreateObject("Elsewhere");
    CanvasGroup& chosen = elsewhere.AddComponent<CanvasGroup>();
    root.AddComponent<CanvasGroup>();
    auto& other = root.AddComponent<GUICanvasGroupAnimator>();
    other.viewCG = Handle<CanvasGroup>(&chosen);
    root.SetActive(true);
    EXPECT_EQ(other.viewCG.Get(), &chosen);
    other.ClosePanelImmediate();
    EXPECT_FALSE(elsewhere.ActiveSelf());
}

}  // namespace
}  // namespace upshot
