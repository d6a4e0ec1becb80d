#pragma once
// A headless user interface for the panel tests: GUI settings with durations that end on frame
// boundaries, a GUISystem, and panels whose views are child objects with a CanvasGroup.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/config/GUIConfiguration.h"
#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "framework/gui/Messenger.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot::test {

/// Installs a GUI settings record for the test and takes it away afterwards.
struct GuiSettings {
    std::shared_ptr<GUIConfiguration> record = std::make_shared<GUIConfiguration>();
    GuiSettings() {
        record->showScreenTime = 0.5f;
        record->hideScreenTime = 0.5f;
        record->showPopupTime = 0.5f;
        record->hidePopusTime = 0.5f;
        record->interactableAfter = 0.5f;
        GUIConfiguration::SetInstance(record);
        Messenger::Cleanup();
    }
    ~GuiSettings() {
        GUIConfiguration::SetInstance(nullptr);
        Messenger::Cleanup();
    }
};

/// Counts a panel's four events in the order they are raised.
struct PanelEvents {
    std::vector<std::string> raised;
    void Watch(GUIPanel& panel) {
        panel.PreShowEvent.AddListener([this] { raised.push_back("PreShow"); });
        panel.PostShowEvent.AddListener([this] { raised.push_back("PostShow"); });
        panel.PreHideEvent.AddListener([this] { raised.push_back("PreHide"); });
        panel.PostHideEvent.AddListener([this] { raised.push_back("PostHide"); });
    }
};

struct PanelSetup {
    PanelNameID id = PanelNameID::Menu;
    PanelType type = PanelType::Screen;
    GUIPanelAnimType anim = GUIPanelAnimType::Fade;
    bool visible = false;
    bool enableAndDisableGO = true;
    bool switchInteractable = true;
};

class GuiTestScene : public ::testing::Test {
protected:
    /// Quarter-second frames: every duration used here ends on a frame boundary.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(0.25f);
    }

    GUISystem& MakeSystem() {
        GameObject& go = engine.CreateObject("GUISystem");
        return go.AddComponent<GUISystem>();
    }

    /// A panel object (its designer values set before its creation step) with a "View" child
    /// carrying the view group.
    GUIPanel& MakePanel(const PanelSetup& setup) {
        GameObject& root = engine.CreateObject(std::string("Panel") + ToString(setup.id));
        root.SetActive(false);
        GameObject& view = engine.CreateObject("View", &root.GetTransform());
        view.AddComponent<CanvasGroup>();
        GUIPanel& panel = root.AddComponent<GUIPanel>();
        panel.nameID = setup.id;
        panel.panelType = setup.type;
        panel.guiPanelAnimType = setup.anim;
        panel.isPanelVisible = setup.visible;
        panel.enabelAndDisableGO = setup.enableAndDisableGO;
        panel.switchInteractable = setup.switchInteractable;
        root.SetActive(true);
        return panel;
    }

    static GameObject& ViewOf(GUIPanel& panel) { return panel.View()->GetGameObject(); }

    /// Every panel identifier registered once, in identifier order, all hidden; one frame run
    /// so that they have registered.
    void MakeAllPanels(PanelType type = PanelType::Screen) {
        for (int id = 0; id <= 5; ++id) {
            PanelSetup setup;
            setup.id = PanelNameID(id);
            setup.type = type;
            panels.push_back(&MakePanel(setup));
        }
        Step();
    }

    GUIPanel& Panel(PanelNameID id) { return *panels.at(size_t(id)); }

    /// The "Open "/"Close " lines written so far.
    std::vector<std::string> PanelLines() const {
        std::vector<std::string> lines;
        for (const auto& l : log.Lines())
            if (l.Text.rfind("Open ", 0) == 0 || l.Text.rfind("Close ", 0) == 0)
                lines.push_back(l.Text);
        return lines;
    }

    GuiSettings settings;  // outlives the engine: hooks at shutdown still read it
    LogCapture log;
    Engine engine;
    std::vector<GUIPanel*> panels;
};

}  // namespace upshot::test
