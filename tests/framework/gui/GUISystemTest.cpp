// The panel registry: registration, opening and closing by identifier, the navigation history
// and the back key.

#include <functional>

#include "GuiTestScene.h"
#include "framework/gui/GUISystem.h"

namespace upshot::test {
namespace {

using P = PanelNameID;
using History = std::vector<PanelNameID>;

// Exercises the system that keeps the registered panels, the history of opened ones and the
// current panel. History and current panel change within each call, so most checks on them need no
// frame, whereas visibility has to be stepped through its fades. In OpenPanel the first flag adds
// a history entry and the second closes the other visible panels; in ClosePanel the flag removes
// the entry. Going back opens the entry below the top and drops the top one. The panels are
// registered in SetUp and the log is cleared afterwards, which keeps the registration lines out of
// the tests.
class GUISystemTest : public GuiTestScene {
protected:
    void SetUp() override {
        system = &MakeSystem();
        MakeAllPanels();
        log.Clear();
    }
    // The key is handled in the frame that follows, so the step belongs to the press. It also
    // moves running fades on by 0.25 s.
    void PressBack(Key key = Key::Escape) {
        engine.InputEvents().KeyDown(key);
        Step();
    }
    GUISystem* system = nullptr;
};

TEST_F(GUISystemTest, PanelsRegisterOnceInOrderAndSayWhichTheyAre) {
    ASSERT_EQ(system->allGuiPanels.size(), 6u);
    for (int id = 0; id <= 5; ++id) EXPECT_EQ(system->allGuiPanels[size_t(id)], panels[size_t(id)]);

    LogCapture lines;
    system->ReportNewPanel(Panel(P::Pause));
    EXPECT_EQ(system->allGuiPanels.size(), 6u) << "already registered: no second entry";
    EXPECT_FALSE(lines.Contains("NewPanelReported: Pause")) << "and no log line";
}

TEST_F(GUISystemTest, RegistrationLogNamesEachPanel) {
    LogCapture lines;
    PanelSetup setup;
    // Another panel already has this identifier. The registry tells panels apart by object and not
    // by identifier, so this one is appended as a seventh entry.
    setup.id = P::GameoverLose;
    GUIPanel& extra = MakePanel(setup);
    Step();
    EXPECT_EQ(lines.Texts(LogLevel::Info),
              std::vector<std::string>{"NewPanelReported: GameoverLose"});
    EXPECT_EQ(system->allGuiPanels.back(), &extra);
}

// One row: a sequence of calls on the system, then the history and the current panel expected
// after it.
struct HistoryCase {
    const char* name;
    std::function<void(GUISystem&)> run;
    History history;
    PanelNameID current;
};

TEST_F(GUISystemTest, HistorySequences) {
    // Leaves the history at Menu, Gameplay with Gameplay as the current panel, which is where most
    // rows begin.
    auto start = [](GUISystem& s) {
        s.OpenPanel(P::Menu, true, true);
        s.OpenPanel(P::Gameplay, true, true);
    };
    const HistoryCase cases[] = {
        {"a popup adds nothing",
         [&](GUISystem& s) {
             start(s);
             s.OpenPopup(P::Pause);
         },
         {P::Menu, P::Gameplay},
         P::Pause},
        {"the same panel twice is kept twice",
         [&](GUISystem& s) {
             start(s);
             s.OpenPanel(P::Gameplay, true, true);
         },
         {P::Menu, P::Gameplay, P::Gameplay},
         P::Gameplay},
        {"Menu resets the history",
         [&](GUISystem& s) {
             start(s);
             s.OpenPanel(P::Settings, true, false);
             // The integer form adds to the history like the call above it, but Menu clears what
             // was there first: three entries become one.
             s.OpenPanel(int(P::Menu));
         },
         {P::Menu},
         P::Menu},
        {"closing a popup outside the history",
         [&](GUISystem& s) {
             start(s);
             s.OpenPopup(P::Pause);
             // After a close, the current panel is the entry below the top. With Menu, Gameplay in
             // the history that is Menu, although Gameplay was the last panel recorded.
             s.ClosePopup(P::Pause);
         },
         {P::Menu, P::Gameplay},
         P::Menu},
        {"closing with removal when another panel is on top",
         [&](GUISystem& s) {
             start(s);
             s.OpenPanel(P::Settings, true, false);
             // An entry is removed only if it is on top. Settings is on top here, so Gameplay
             // stays in the history, and the entry below the top becomes the current panel.
             s.ClosePanel(P::Gameplay, true);
         },
         {P::Menu, P::Gameplay, P::Settings},
         P::Gameplay},
        {"the current panel is read before the removal",
         [&](GUISystem& s) {
             start(s);
             s.OpenPanel(P::Settings, true, false);
             // The order within the close shows here: with Menu, Gameplay, Settings the entry
             // below the top is Gameplay. Had Settings been removed first, the same lookup would
             // give Menu.
             s.ClosePanel(P::Settings, true);
         },
         {P::Menu, P::Gameplay},
         P::Gameplay},
        {"closing the top with removal",
         [&](GUISystem& s) {
             start(s);
             s.ClosePanel(int(P::Gameplay));
         },
         {P::Menu},
         P::Menu},
        {"an integer popup close keeps the history",
         [&](GUISystem& s) {
             start(s);
             // Unlike the integer form of ClosePanel in the row above, this one leaves the entry
             // in place even though Gameplay is on top.
             s.ClosePopup(int(P::Gameplay));
         },
         {P::Menu, P::Gameplay},
         P::Menu},
        {"the integer popup open",
         [&](GUISystem& s) {
             start(s);
             s.OpenPopup(int(P::GameoverWin));
         },
         {P::Menu, P::Gameplay},
         P::GameoverWin},
        {"back from two entries",
         [&](GUISystem& s) {
             start(s);
             s.OpenPanel(P::Gameplay, true, true);
             // Three entries are on the list at this point. The one below the top is Gameplay
             // again, so going back stays on the same panel and just shortens the history.
             s.OpenLastPanel();
         },
         {P::Menu, P::Gameplay},
         P::Gameplay},
        {"back from one entry empties it",
         [&](GUISystem& s) {
             s.OpenPanel(P::Menu, true, true);
             s.OpenLastPanel();
         },
         {},
         P::Menu},
        {"back from none keeps it empty",
         [&](GUISystem& s) {
             // Opened without an entry, so the history is empty when going back. Menu is the
             // fallback then, and a second call must not try to remove from the empty list.
             s.OpenPanel(P::Settings, false, false);
             s.OpenLastPanel();
             s.OpenLastPanel();
         },
         {},
         P::Menu},
        {"an identifier without a panel",
         [&](GUISystem& s) {
             start(s);
             // No panel has this identifier, so neither call may touch the history or the current
             // panel.
             s.OpenPanel(42);
             s.ClosePanel(42);
         },
         {P::Menu, P::Gameplay},
         P::Gameplay},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one system, so both values are put back by hand before each.
        system->panelHistory.clear();
        system->currentPanel = P::Menu;
        c.run(*system);
        EXPECT_EQ(system->panelHistory, c.history);
        EXPECT_EQ(system->currentPanel, c.current);
    }
}

TEST_F(GUISystemTest, GetLastFromHistoryReadsBelowTheTop) {
    EXPECT_EQ(system->GetLastFromHistory(), P::Menu) << "empty";
    // With a single entry there is nothing below the top, so that entry itself is returned.
    system->panelHistory = {P::Gameplay};
    EXPECT_EQ(system->GetLastFromHistory(), P::Gameplay);
    system->panelHistory = {P::Menu, P::Gameplay, P::Settings};
    EXPECT_EQ(system->GetLastFromHistory(), P::Gameplay);
}

TEST_F(GUISystemTest, OpenAndCloseLogAndDriveThePanels) {
    system->OpenPanel(P::Menu, true, true);
    Step(2);
    EXPECT_TRUE(Panel(P::Menu).isPanelVisible);
    system->OpenPanel(P::Gameplay, true, true);
    // The new panel is opened before the others are closed, so its line comes first.
    EXPECT_EQ(PanelLines(), (std::vector<std::string>{"Open Menu", "Open Gameplay", "Close Menu"}));
    Step(2);
    EXPECT_FALSE(Panel(P::Menu).isPanelVisible);
    EXPECT_FALSE(ViewOf(Panel(P::Menu)).ActiveSelf());
    EXPECT_TRUE(Panel(P::Gameplay).IsPanelActiveAndVIsible());
}

TEST_F(GUISystemTest, BackKeyFromAPopupOpensTheHistoryEntryAndLeavesThePopup) {
    system->OpenPanel(P::Menu, true, true);
    system->OpenPanel(P::Gameplay, true, true);
    system->OpenPopup(P::Pause);
    Step(2);
    ASSERT_EQ(system->panelHistory, (History{P::Menu, P::Gameplay}));
    EXPECT_EQ(system->GetLastFromHistory(), P::Menu);
    log.Clear();

    // The history is Menu, Gameplay: the press opens Menu and drops Gameplay, and the single line
    // shows that no panel was closed.
    PressBack();
    EXPECT_EQ(PanelLines(), std::vector<std::string>{"Open Menu"}) << "the popup is not closed";
    EXPECT_EQ(system->panelHistory, History{P::Menu});
    Step(2);
    EXPECT_TRUE(Panel(P::Menu).IsPanelActiveAndVIsible());
    EXPECT_TRUE(Panel(P::Pause).IsPanelActiveAndVIsible());

    log.Clear();
    // Now Menu is the only entry; it is opened and dropped, which empties the history. The press
    // after that falls back to Menu, and as the log is not cleared in between, two lines are
    // expected.
    PressBack(Key::Back);  // the phone's back button
    EXPECT_EQ(PanelLines(), std::vector<std::string>{"Open Menu"});
    EXPECT_TRUE(system->panelHistory.empty());
    PressBack();
    EXPECT_EQ(PanelLines(), (std::vector<std::string>{"Open Menu", "Open Menu"}));
    EXPECT_TRUE(system->panelHistory.empty());
}

TEST_F(GUISystemTest, BackFromADoubledEntryReturnsToThatPanel) {
    system->OpenPanel(P::Menu, true, true);
    system->OpenPanel(P::Gameplay, true, true);
    system->OpenPanel(P::Gameplay, true, true);
    log.Clear();
    PressBack();
    EXPECT_EQ(PanelLines(), std::vector<std::string>{"Open Gameplay"});
    EXPECT_EQ(system->panelHistory, (History{P::Menu, P::Gameplay}));
}

TEST_F(GUISystemTest, ClosePanelButSkipsAPanelStillFadingInAndReHidesOneFadingOut) {
    PanelEvents menuEvents;
    menuEvents.Watch(Panel(P::Menu));
    system->OpenPanel(P::Menu, false, false);
    system->OpenPanel(P::Gameplay, false, true);  // Menu has not finished fading in
    EXPECT_EQ(PanelLines(), (std::vector<std::string>{"Open Menu", "Open Gameplay"}));
    Step(2);
    EXPECT_TRUE(Panel(P::Menu).IsPanelActiveAndVIsible());

    system->ClosePanel(P::Menu, false);
    Step();  // halfway out: still counted visible
    ASSERT_TRUE(Panel(P::Menu).isPanelVisible);
    log.Clear();
    // Menu is halfway out and still counts as visible, so it is closed a second time and raises
    // PreHide again. PostHide is absent because the first hide had not finished.
    system->OpenPanel(P::Settings, false, true);
    EXPECT_EQ(PanelLines(),
              (std::vector<std::string>{"Open Settings", "Close Menu", "Close Gameplay"}));
    EXPECT_EQ(menuEvents.raised,
              (std::vector<std::string>{"PreShow", "PostShow", "PreHide", "PreHide"}));
}

TEST_F(GUISystemTest, TwoPanelsWithOneIdentifierAreBothDrivenAndBothRecorded) {
    PanelSetup setup;
    setup.id = P::Gameplay;
    GUIPanel& twin = MakePanel(setup);
    Step();
    system->OpenPanel(P::Menu, true, true);
    // One call opens both panels with this identifier, and each adds its own entry, giving
    // Gameplay twice. The close further down removes both entries in the same way.
    system->OpenPanel(P::Gameplay, true, false);
    EXPECT_EQ(system->panelHistory, (History{P::Menu, P::Gameplay, P::Gameplay}));
    Step(2);
    EXPECT_TRUE(Panel(P::Gameplay).IsPanelActiveAndVIsible());
    EXPECT_TRUE(twin.IsPanelActiveAndVIsible());
    system->ClosePanel(P::Gameplay, true);
    EXPECT_EQ(system->panelHistory, History{P::Menu});
    Step(2);
    EXPECT_FALSE(twin.isPanelVisible);
    EXPECT_FALSE(Panel(P::Gameplay).isPanelVisible);
}

TEST_F(GUISystemTest, ADestroyedPanelLeavesTheRegistry) {
    // The panel is gone from the registry as soon as this returns, with no frame in between, so
    // the open that follows finds nothing to drive.
    engine.DestroyImmediate(Panel(P::Settings).GetGameObject());
    EXPECT_EQ(system->allGuiPanels.size(), 5u);
    system->OpenPanel(P::Settings, true, true);  // must not touch the destroyed panel
    EXPECT_TRUE(PanelLines().empty());
}

TEST_F(GUISystemTest, ASecondSystemRemovesItselfAndTheFirstStays) {
    GameObject& duplicate = engine.CreateObject("GUISystem2");
    duplicate.AddComponent<GUISystem>();
    ObjectHandle handle(&duplicate);
    // Checked before the frame as well: the newcomer must not take over the instance even for the
    // short time until its object is removed.
    EXPECT_EQ(GUISystem::instance(), system);
    Step();
    EXPECT_FALSE(handle);
    EXPECT_EQ(GUISystem::instance(), system);
}

// Has no SetUp that makes the system, because the setting must be changed before the system is
// created.
class GUISystemWithoutBackKeyTest : public GuiTestScene {};

TEST_F(GUISystemWithoutBackKeyTest, BackKeyIsIgnoredWhenSwitchedOff) {
    settings.record->physicalBackButtonEnable = false;
    GUISystem& system = MakeSystem();
    settings.record->physicalBackButtonEnable = true;  // read once, at creation
    MakeAllPanels();
    system.OpenPanel(P::Menu, true, true);
    system.OpenPanel(P::Gameplay, true, true);
    log.Clear();
    engine.InputEvents().KeyDown(Key::Escape);
    Step();
    EXPECT_TRUE(PanelLines().empty());
    EXPECT_EQ(system.panelHistory, (History{P::Menu, P::Gameplay}));
}

}  // namespace
}  // namespace upshot::test
