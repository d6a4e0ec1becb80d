// One panel: its creation step, showing and hiding with their events and states, the delayed
// interactable step, visibility fades and the timed interactable switch.

#include "GuiTestScene.h"
#include "framework/gui/GUIEventSystemLock.h"
#include "framework/gui/GUIManager.h"
#include "framework/gui/GUIPanel.h"
#include "platform/UiEvents.h"

namespace upshot::test {
namespace {

using Events = std::vector<std::string>;

// Follows one panel through showing and hiding, frame by frame at 0.25 s. A show raises PreShow
// and activates the view at opacity 0; the following frames fade it in, and PostShow and
// isPanelVisible come at the end. A hide raises PreHide and blocks input at once, while PostHide
// and the inactive view come when its fade is over, or within the call for the Pop type. Durations
// come from the shared settings record, so a test that changes one does so before the call that
// uses it.
class GUIPanelTest : public GuiTestScene {
protected:
    void SetUp() override { MakeSystem(); }
    // The defaults give a hidden, fading screen panel. Panels made here report to the same event
    // list, which does not say which panel raised an entry.
    GUIPanel& Make(PanelType type = PanelType::Screen,
                   GUIPanelAnimType anim = GUIPanelAnimType::Fade, bool visible = false) {
        PanelSetup setup;
        setup.type = type;
        setup.anim = anim;
        setup.visible = visible;
        GUIPanel& panel = MakePanel(setup);
        events.Watch(panel);
        return panel;
    }
    PanelEvents events;
};

TEST_F(GUIPanelTest, CreationStepSetsTheViewFromTheDesignerVisibility) {
    struct Case {
        bool visible;
        bool switchInteractable;
        bool active;
        float alpha;
        bool interactable;
    };
    // The opacity and the active state follow the designer's visibility in all three rows. The
    // Interactable flag follows it only when switchInteractable is set, so the last panel is
    // hidden and still has its flag on.
    const Case cases[] = {
        {true, true, true, 1, true},
        {false, true, false, 0, false},
        {false, false, false, 0, true},  // the group's own flag is left alone
    };
    for (const Case& c : cases) {
        PanelSetup setup;
        setup.visible = c.visible;
        setup.switchInteractable = c.switchInteractable;
        GUIPanel& panel = MakePanel(setup);
        SCOPED_TRACE(c.visible);
        EXPECT_EQ(ViewOf(panel).ActiveSelf(), c.active);
        EXPECT_EQ(panel.View()->Alpha(), c.alpha);
        EXPECT_EQ(panel.View()->Interactable, c.interactable);
    }
}

TEST_F(GUIPanelTest, APanelWithoutViewGroupWarnsAndIgnoresShowAndHide) {
    GameObject& root = engine.CreateObject("Bare");
    // Adding the component to an inactive object holds back its creation step, which looks for the
    // group, until the object is switched on.
    root.SetActive(false);
    GUIPanel& panel = root.AddComponent<GUIPanel>();
    root.SetActive(true);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"GUI_Panel: CanvasGroup not found"});
    events.Watch(panel);
    panel.ShowPanel();
    panel.HidePanel();
    Step(3);
    EXPECT_TRUE(events.raised.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(GUIPanelTest, ShowFadesInAndIsShownOnceTheFadeCompletes) {
    GUIPanel& panel = Make();
    panel.ShowPanel();
    EXPECT_EQ(events.raised, Events{"PreShow"});
    EXPECT_TRUE(ViewOf(panel).ActiveSelf());
    EXPECT_EQ(panel.View()->Alpha(), 0.0f) << "the fade runs in the frames after";
    EXPECT_FALSE(panel.View()->Interactable);

    Step();  // Showing
    // One frame is 0.25 s of the 0.5 s show time, so the opacity is somewhere between its ends.
    // The view is active by now, but isPanelVisible waits for the end of the fade.
    EXPECT_GT(panel.View()->Alpha(), 0.0f);
    EXPECT_LT(panel.View()->Alpha(), 1.0f);
    EXPECT_FALSE(panel.isPanelVisible);
    Step();  // Shown
    EXPECT_EQ(panel.View()->Alpha(), 1.0f);
    EXPECT_TRUE(panel.isPanelVisible);
    EXPECT_TRUE(panel.View()->Interactable);
    EXPECT_EQ(events.raised, (Events{"PreShow", "PostShow"}));

    panel.ShowPanel();  // fully shown: ignored
    EXPECT_EQ(events.raised, (Events{"PreShow", "PostShow"}));
}

TEST_F(GUIPanelTest, ControlsTurnInteractiveAfterTheScreenShowTimeOfRealTime) {
    settings.record->showPopupTime = 1.0f;  // the popup fades longer than the delay
    GUIPanel& popup = Make(PanelType::Popup);
    // At half speed a frame of 0.25 s brings 0.125 s of game time. A 0.5 s delay on game time
    // would take four frames, while on real time it takes two.
    engine.SetTimeScale(0.5f);
    popup.ShowPanel();
    Step();
    EXPECT_FALSE(popup.View()->Interactable);
    Step();  // 0.5 s of real time: the screen show time, also for popups
    EXPECT_TRUE(popup.View()->Interactable);
    // Taking input and being visible are separate: after 0.5 s the controls work, although the 1 s
    // fade is only half done.
    EXPECT_FALSE(popup.isPanelVisible);
    Step();  // the 1 s fade runs on real time too (a pause panel fades in while game time
             // stands still): 4 frames of 0.25 s, not 8 of game time
    EXPECT_FALSE(popup.isPanelVisible);
    Step();
    EXPECT_TRUE(popup.isPanelVisible);
}

TEST_F(GUIPanelTest, PopHideReachesHiddenWithinTheCall) {
    GUIPanel& panel = Make(PanelType::Screen, GUIPanelAnimType::Pop, true);
    panel.HidePanel();
    EXPECT_EQ(events.raised, (Events{"PreHide", "PostHide"}));
    EXPECT_FALSE(panel.isPanelVisible);
    EXPECT_FALSE(ViewOf(panel).ActiveSelf());
    EXPECT_EQ(panel.View()->Alpha(), 0.0f);
    EXPECT_FALSE(panel.View()->Interactable);
    // The view is inactive by now, and that is what makes a second hide do nothing. With a view
    // that is kept active the same call runs again.
    panel.HidePanel();  // hidden already: ignored
    EXPECT_EQ(events.raised.size(), 2u);
}

TEST_F(GUIPanelTest, FadeHideUsesTheDurationOfItsType) {
    // At 0.25 s a frame the screen needs one frame to hide and the popup three. Both raise PreHide
    // in the call itself, which puts the two PreHide entries ahead of the two PostHide entries.
    settings.record->hideScreenTime = 0.25f;
    settings.record->hidePopusTime = 0.75f;
    GUIPanel& screen = Make(PanelType::Screen, GUIPanelAnimType::Fade, true);
    GUIPanel& popup = Make(PanelType::Popup, GUIPanelAnimType::Fade, true);
    screen.HidePanel();
    popup.HidePanel();
    EXPECT_TRUE(popup.isPanelVisible) << "Hiding still counts as visible";
    EXPECT_FALSE(popup.View()->Interactable) << "but takes no input";
    Step();
    EXPECT_FALSE(screen.isPanelVisible);
    EXPECT_FALSE(ViewOf(screen).ActiveSelf());
    Step();
    EXPECT_TRUE(popup.isPanelVisible);
    Step();
    EXPECT_FALSE(popup.isPanelVisible);
    EXPECT_FALSE(ViewOf(popup).ActiveSelf());
    EXPECT_EQ(events.raised, (Events{"PreHide", "PreHide", "PostHide", "PostHide"}));
}

TEST_F(GUIPanelTest, AViewKeptActiveHidesAgainOnEveryHide) {
    PanelSetup setup;
    setup.visible = true;
    setup.anim = GUIPanelAnimType::Pop;
    // The view stays active after the hide, so the next hide is not recognised as a repeat and
    // raises both events once more. Code that listens to these events must cope with hearing them
    // twice.
    setup.enableAndDisableGO = false;
    GUIPanel& panel = MakePanel(setup);
    events.Watch(panel);
    panel.HidePanel();
    EXPECT_TRUE(ViewOf(panel).ActiveSelf());
    EXPECT_FALSE(panel.isPanelVisible);
    panel.HidePanel();
    EXPECT_EQ(events.raised, (Events{"PreHide", "PostHide", "PreHide", "PostHide"}));
}

TEST_F(GUIPanelTest, TheLastShowOrHideDecidesWhatThePanelEndsAs) {
    // An earlier fade that went on would leave a panel hidden that the game holds open (or
    // shown and taking taps that the game closed).
    struct Case {
        const char* name;
        GUIPanelAnimType anim;
        std::vector<char> calls;  ///< s(how), h(ide) or a frame (f) between them
        bool shown;
        Events raised;
    };
    // A show or hide that is overtaken does not raise its Post event: in the first row PostShow is
    // missing, in the last both PostShow and the first PostHide. In the third row no frame lies
    // between hide and show, so the show just calls the hide off. The list then ends with PreHide
    // although the panel stays shown, and no second PreShow is raised.
    const Case cases[] = {
        {"a pop while the fade-in runs",
         GUIPanelAnimType::Pop,
         {'s', 'f', 'h'},
         false,
         {"PreShow", "PreHide", "PostHide"}},
        {"a show while the fade-out runs",
         GUIPanelAnimType::Fade,
         {'s', 'f', 'f', 'f', 'h', 'f', 's'},
         true,
         {"PreShow", "PostShow", "PreHide", "PreShow", "PostShow"}},
        {"a show in the frame of a hide",
         GUIPanelAnimType::Fade,
         {'s', 'f', 'f', 'f', 'h', 's'},
         true,
         {"PreShow", "PostShow", "PreHide"}},
        {"a hide, a show and a hide, each while the last fades",
         GUIPanelAnimType::Fade,
         {'s', 'f', 'h', 'f', 's', 'f', 'h'},
         false,
         {"PreShow", "PreHide", "PreShow", "PreHide", "PostHide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the rows. Panels from earlier rows still exist but have settled
        // after their last six frames, so they add nothing to it.
        events.raised.clear();
        GUIPanel& panel = Make(PanelType::Screen, c.anim);
        for (char call : c.calls) {
            if (call == 's') panel.ShowPanel();
            if (call == 'h') panel.HidePanel();
            if (call == 'f') Step();
        }
        // Six frames are 1.5 s. An overtaken fade or delayed step that was still running would
        // have changed the panel by then.
        for (int i = 0; i < 6; ++i) Step();  // every fade and delayed step is over
        EXPECT_EQ(panel.isPanelVisible, c.shown);
        EXPECT_EQ(ViewOf(panel).ActiveSelf(), c.shown);
        EXPECT_EQ(panel.View()->Alpha(), c.shown ? 1.0f : 0.0f);
        EXPECT_EQ(panel.View()->Interactable, c.shown) << "taps only on a shown panel";
        EXPECT_EQ(events.raised, c.raised);
    }
}

TEST_F(GUIPanelTest, ChangeVisibiltyFadesOnlyTheOpacity) {
    // Fading the opacity takes this duration in both directions, even for a screen panel: 0.25 s
    // is one frame. With the 5 s show time the fade back in would need 20 frames, and the check
    // after a single step would fail.
    settings.record->hidePopusTime = 0.25f;
    settings.record->showScreenTime = 5.0f;  // would be used by a show: it must not be
    GUIPanel& panel = Make(PanelType::Screen, GUIPanelAnimType::Fade, true);
    panel.ChangeVisibilty(false);
    Step();
    EXPECT_EQ(panel.View()->Alpha(), 0.0f);
    EXPECT_TRUE(ViewOf(panel).ActiveSelf());
    EXPECT_TRUE(panel.isPanelVisible);
    panel.ChangeVisibilty(true);
    Step();
    EXPECT_EQ(panel.View()->Alpha(), 1.0f);
    EXPECT_TRUE(events.raised.empty());

    GUIPanel& hidden = Make();
    // A value in the middle shows movement either way, so an unchanged 0.5 means that no fade ran.
    hidden.View()->SetAlpha(0.5f);
    hidden.ChangeVisibilty(false);  // inactive: nothing
    Step();
    EXPECT_EQ(hidden.View()->Alpha(), 0.5f);
    hidden.ChangeVisibilty(true);  // fades even though the view stays inactive
    Step();
    EXPECT_EQ(hidden.View()->Alpha(), 1.0f);
    EXPECT_FALSE(ViewOf(hidden).ActiveSelf());
}

TEST_F(GUIPanelTest, InteractableOffForThreeSecondsOfGameTime) {
    GUIPanel& panel = Make(PanelType::Screen, GUIPanelAnimType::Fade, true);
    panel.ChangeInteractableOffForTime();
    EXPECT_FALSE(panel.View()->Interactable);
    // Eleven frames are 2.75 s, just short of the three seconds; the twelfth completes them.
    Step(11);
    EXPECT_FALSE(panel.View()->Interactable);
    Step();
    EXPECT_TRUE(panel.View()->Interactable);
    panel.ChangeInteractable(false);
    EXPECT_FALSE(panel.View()->Interactable);
    panel.ChangeInteractableToOn();
    EXPECT_TRUE(panel.View()->Interactable);
}

TEST_F(GUIPanelTest, ButtonOnClickLocksInputThroughTheManager) {
    GameObject& ui = engine.CreateObject("EventSystem");
    auto& dispatcher = ui.AddComponent<UiEventDispatcher>();
    auto& lock = ui.AddComponent<GUIEventSystemLock>();
    engine.CreateObject("GUIManager").AddComponent<GUIManager>();
    GUIPanel& panel = Make(PanelType::Screen, GUIPanelAnimType::Fade, true);
    panel.ButtonOnClick();
    // The flag alone would not prove that input stops, so the dispatcher is asked as well. Both
    // change within the click call, without a frame.
    EXPECT_TRUE(lock.locked);
    EXPECT_FALSE(dispatcher.DeliversInput());
}

}  // namespace
}  // namespace upshot::test
