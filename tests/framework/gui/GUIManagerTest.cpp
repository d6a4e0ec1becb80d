// The GUI manager: game states to panels, its panel transitions, the GUI visibility setting,
// listening only while enabled, and the single-instance lookup with its emergency object.

#include "GuiTestScene.h"
#include "framework/gui/GUIManager.h"
#include "framework/gui/Message.h"

namespace upshot::test {
namespace {

using P = PanelNameID;
using History = std::vector<PanelNameID>;
using Lines = std::vector<std::string>;

// Drives the manager in two ways, by broadcasting a game state change and by calling its open and
// close methods. The results are read from the GUI system's panelHistory, from the "Open" and
// "Close" lines in the log, and from the panels after some frames. The system is made before the
// manager and the panels, and the log is cleared last so that a test sees just its own lines. A
// second, empty fixture serves the tests that need to place the manager themselves, or to do
// without one.
class GUIManagerTest : public GuiTestScene {
protected:
    void SetUp() override {
        system = &MakeSystem();
        managerObject = &engine.CreateObject("GUIManager");
        manager = &managerObject->AddComponent<GUIManager>();
        MakeAllPanels();
        log.Clear();
    }
    // Takes plain integers and casts them, so a test can also send a value such as -1 that has no
    // panel.
    void Announce(int newState, int previous = 0) {
        Messenger::Broadcast(Message::PreGameStateChange, GameState(newState), GameState(previous));
    }
    GUISystem* system = nullptr;
    GameObject* managerObject = nullptr;
    GUIManager* manager = nullptr;
};

TEST_F(GUIManagerTest, EachGameStateOpensItsPanel) {
    struct Case {
        int state;
        Lines opened;
        History history;
    };
    // Starting from a history of Gameplay alone, states 1 and 5 open their panel without an entry,
    // 3, 7 and 8 append one, and 6 replaces the history with Menu. State 3 appends Gameplay
    // although it is already on top. The remaining rows must leave both log and history alone.
    const Case cases[] = {
        {0, {}, {P::Gameplay}},
        {1, {"Open Settings"}, {P::Gameplay}},
        {2, {}, {P::Gameplay}},
        {3, {"Open Gameplay"}, {P::Gameplay, P::Gameplay}},
        {4, {}, {P::Gameplay}},
        {5, {"Open Pause"}, {P::Gameplay}},
        {6, {"Open Menu"}, {P::Menu}},
        {7, {"Open GameoverWin"}, {P::Gameplay, P::GameoverWin}},
        {8, {"Open GameoverLose"}, {P::Gameplay, P::GameoverLose}},
        {9, {}, {P::Gameplay}},
        {-1, {}, {P::Gameplay}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Each row starts from the same single entry, or the entries appended by one row would
        // show up in the next.
        system->panelHistory = {P::Gameplay};
        log.Clear();
        Announce(c.state, 6);
        Lines opened;
        // Looking for the prefix at position 0 keeps the "Open" lines and drops the "Close" lines
        // of other panels, which are not part of this table.
        for (const std::string& line : PanelLines())
            if (line.rfind("Open ", 0) == 0) opened.push_back(line);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(system->panelHistory, c.history);
    }
}

TEST_F(GUIManagerTest, PauseAndBackToGameplayDoublesTheGameplayEntry) {
    manager->OpenMenuPanel();
    manager->OpenGameplayPanel();
    // Two frames of 0.25 s complete the 0.5 s fade-in. A panel counts as visible from then on, and
    // one that is still fading in is passed over when the others are closed.
    Step(2);
    manager->OpenPausePanel();
    Step(2);
    EXPECT_TRUE(Panel(P::Pause).IsPanelActiveAndVIsible());
    EXPECT_FALSE(Panel(P::Gameplay).isPanelVisible) << "the pause closes the others";
    // Closing the pause opens Gameplay again with history, and nothing compares it with the top
    // entry. The pause itself added none, so Menu, Gameplay becomes Menu, Gameplay, Gameplay.
    manager->ClosePausePanel();
    EXPECT_EQ(system->panelHistory, (History{P::Menu, P::Gameplay, P::Gameplay}));
    Step(2);
    EXPECT_TRUE(Panel(P::Gameplay).IsPanelActiveAndVIsible());
    EXPECT_FALSE(Panel(P::Pause).isPanelVisible);
}

TEST_F(GUIManagerTest, ClosingSettingsLeavesOnlyMenu) {
    // Written directly, so there are three entries to lose without three panels having been
    // opened. Closing Settings opens Menu, and that resets the history to one entry.
    system->panelHistory = {P::Menu, P::Gameplay, P::GameoverLose};
    manager->OpenSettingsPanel();
    EXPECT_EQ(system->panelHistory.size(), 3u) << "settings open without history";
    Step(2);
    manager->CloseSettingsPanel();
    EXPECT_EQ(system->panelHistory, History{P::Menu});
    // Settings is still fading out, so counted visible: opening Menu closes it once more.
    EXPECT_EQ(PanelLines(),
              (Lines{"Open Settings", "Close Settings", "Open Menu", "Close Settings"}));
}

TEST_F(GUIManagerTest, ClosingTheWinPanelOpensNothing) {
    manager->OpenMenuPanel();
    // Menu has to finish fading in before the win panel opens. Otherwise it would be skipped when
    // the others are closed and would still be showing at the end.
    Step(2);
    manager->OpenGameOverWinPanel();
    Step(2);
    ASSERT_EQ(system->panelHistory, (History{P::Menu, P::GameoverWin}));
    log.Clear();
    manager->CloseGameOverWinPanel();
    EXPECT_EQ(PanelLines(), Lines{"Close GameoverWin"});
    EXPECT_EQ(system->panelHistory, History{P::Menu});
    Step(2);
    EXPECT_FALSE(Panel(P::GameoverWin).isPanelVisible);
    EXPECT_FALSE(Panel(P::Menu).isPanelVisible) << "closed when the win panel opened";
}

TEST_F(GUIManagerTest, TheLosePanelOpensWithHistory) {
    // No frame is stepped here, because the history changes within the open call and does not wait
    // for the fades.
    manager->OpenMenuPanel();
    manager->OpenGameOverLoosePanel();
    EXPECT_EQ(system->panelHistory, (History{P::Menu, P::GameoverLose}));
}

TEST_F(GUIManagerTest, ADisabledManagerDoesNotListen) {
    manager->SetEnabled(false);
    EXPECT_FALSE(Messenger::HasListeners(Message::PreGameStateChange));
    Announce(6);
    EXPECT_TRUE(PanelLines().empty());
    manager->SetEnabled(true);
    Announce(6);
    EXPECT_EQ(PanelLines(), Lines{"Open Menu"});
}

TEST_F(GUIManagerTest, ADestroyedManagerStopsListening) {
    // The count of one beforehand gives the check after the destruction its meaning: there was a
    // listener to remove.
    EXPECT_EQ(Messenger::ListenerCount(Message::PreGameStateChange), 1u);
    engine.DestroyImmediate(*managerObject);
    EXPECT_FALSE(Messenger::HasListeners(Message::PreGameStateChange));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // A broadcast after the destruction must not reach the dead object, which a listener left
    // behind would do.
    Announce(6);
    EXPECT_TRUE(PanelLines().empty());
}

TEST_F(GUIManagerTest, GuiVisibilitySetsTheOpacityOnlyAndFollowsChanges) {
    CanvasGroup* group = managerObject->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr) << "made when missing";
    EXPECT_EQ(group->Alpha(), 1.0f);
    // The value is written first and announced second, since the manager's group has to end up
    // with the new value.
    settings.record->GuiVisible = false;
    settings.record->OnGuiVisibleValueChanged();
    EXPECT_TRUE(log.Contains("OnGuiVisibleValueChanged"));
    EXPECT_EQ(group->Alpha(), 0.0f);
    EXPECT_TRUE(group->Interactable) << "a hidden GUI still takes touches";
    EXPECT_TRUE(managerObject->ActiveSelf());
}

class GUIManagerStartTest : public GuiTestScene {};

TEST_F(GUIManagerStartTest, AHiddenGuiHasOpacityZeroAfterTheFirstFrame) {
    settings.record->GuiVisible = false;
    GameObject& go = engine.CreateObject("GUIManager");
    CanvasGroup& group = go.AddComponent<CanvasGroup>();
    go.AddComponent<GUIManager>();
    // The setting is applied in the first frame and not when the component is added, so the group
    // still has its opacity of 1 here.
    EXPECT_EQ(group.Alpha(), 1.0f);
    Step();
    EXPECT_EQ(group.Alpha(), 0.0f);
    EXPECT_TRUE(group.Interactable);
    EXPECT_EQ(go.Components().size(), 2u) << "its own group is used, no second one";
}

// The system and its panels exist, so the silence comes from the missing manager alone. A
// broadcast without listeners must not throw either.
TEST_F(GUIManagerStartTest, StateChangesWithoutAManagerDoNothing) {
    MakeSystem();
    MakeAllPanels();
    EXPECT_NO_THROW(Messenger::Broadcast(Message::PreGameStateChange, GameState::Menu,
                                         GameState::SplashScreen));
    EXPECT_TRUE(PanelLines().empty());
}

TEST_F(GUIManagerStartTest, InstanceFindsTheActiveManagerOrMakesAnEmergencyOne) {
    // Created first and then switched off, so a lookup that took any manager it came across could
    // return this one.
    GameObject& inactive = engine.CreateObject("Inactive");
    inactive.AddComponent<GUIManager>();
    inactive.SetActive(false);
    GameObject& active = engine.CreateObject("Active");
    GUIManager& found = active.AddComponent<GUIManager>();
    EXPECT_EQ(&GUIManager::instance(), &found);
    engine.DestroyImmediate(active);

    GUIManager& made = GUIManager::instance();  // only an inactive one is left
    EXPECT_EQ(made.GetGameObject().Name(), "GUIManager_EMERGENCY_SINGLETON");
    EXPECT_EQ(&GUIManager::instance(), &made) << "kept, not made again";
    EXPECT_EQ(log.Count(LogLevel::Info) + log.Count(LogLevel::Warning), 0) << "silently";
    EXPECT_NE(engine.FindObject("GUIManager_EMERGENCY_SINGLETON"), nullptr);
}

}  // namespace
}  // namespace upshot::test
