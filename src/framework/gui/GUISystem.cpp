/*
 * Finds panels by identifier in a list of plain pointers and tells them to show or hide. Panels
 * enter the list from their Start and leave it from their destructor, so one that has not started
 * is not found unless pre-filled. Opening and closing walk a copy of the list and check each
 * pointer against the live one before use, because event handlers may add or destroy panels
 * meanwhile. The history holds identifiers, not panels, and the back key walks it through
 * OpenLastPanel.
 */
#include "framework/gui/GUISystem.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "framework/config/GUIConfiguration.h"
#include "framework/gui/GUIPanel.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {

GUISystem::~GUISystem() {
    // A duplicate destroyed by Awake must leave the surviving registry in place.
    if (_instance == this) _instance = nullptr;
}

void GUISystem::Awake() {
    if (_instance && _instance != this) {
        GetGameObject().GetEngine().Destroy(GetGameObject());
        return;
    }
    _instance = this;
    panelHistory = {};
    const GUIConfiguration* config = GUIConfiguration::instance();
    if (!config) throw std::runtime_error("GUISystem: no GUIConfiguration record found");
    // Read once here, so a later change of the setting does not reach this registry.
    physicalBackButtonEnable = config->physicalBackButtonEnable;
}

bool GUISystem::IsRegistered(const GUIPanel* panel) const {
    // Handlers run by a show or hide may destroy panels of the snapshot being walked.
    return panel &&
           std::find(allGuiPanels.begin(), allGuiPanels.end(), panel) != allGuiPanels.end();
}

void GUISystem::Update() {
    // A duplicate rejected in Awake must not answer the back key as well.
    if (_instance != this || !physicalBackButtonEnable) return;
    const InputState& input = GetGameObject().GetEngine().Input();
    if (input.KeyPressed(Key::Escape) || input.KeyPressed(Key::Back)) OpenLastPanel();
}

void GUISystem::OpenPanel(PanelNameID _openPanel, bool addToHistory, bool closeOtherPanels) {
    // A snapshot: showing a panel runs designer handlers, which may register more panels.
    auto panels = allGuiPanels;
    for (GUIPanel* panel : panels) {
        // When no registered panel has the identifier, nothing happens at all: the other panels
        // stay open, and currentPanel and the history keep their values.
        if (!IsRegistered(panel) || panel->nameID != _openPanel) continue;
        Log::Info(std::string("Open ") + ToString(_openPanel));
        panel->ShowPanel();
        currentPanel = _openPanel;
        if (closeOtherPanels) ClosePanelBut(_openPanel);
        if (addToHistory) AddToHistory(_openPanel);
    }
}

void GUISystem::OpenPanel(int panelID) {
    OpenPanel(PanelNameID(panelID), true, false);
}

void GUISystem::OpenPopup(int panelID) {
    OpenPanel(PanelNameID(panelID), false, true);
}

void GUISystem::OpenPopup(PanelNameID panelID) {
    OpenPanel(panelID, false, true);
}

void GUISystem::ClosePanel(PanelNameID _closePanel, bool removeFromHistory) {
    auto panels = allGuiPanels;
    for (GUIPanel* panel : panels) {
        if (!IsRegistered(panel) || panel->nameID != _closePanel) continue;
        Log::Info(std::string("Close ") + ToString(_closePanel));
        panel->HidePanel();
        // Has to come before the removal, as it reads the entry below the top. With Menu,
        // Gameplay, GameoverWin and the last one closing, it gives Gameplay; after the removal it
        // would give Menu.
        currentPanel = GetLastFromHistory();
        if (removeFromHistory) RemoveFromHistory(_closePanel);
    }
}

void GUISystem::ClosePanelSafe(PanelNameID _closePanel, bool removeFromHistory) {
    ClosePanel(_closePanel, removeFromHistory);
}

void GUISystem::ClosePanel(int panelID) {
    ClosePanel(PanelNameID(panelID), true);
}

void GUISystem::ClosePopup(int panelID) {
    ClosePanel(PanelNameID(panelID), false);
}

void GUISystem::ClosePopup(PanelNameID panelID) {
    ClosePanelSafe(panelID, false);
}

void GUISystem::ClosePanelBut(PanelNameID panelID) {
    auto panels = allGuiPanels;
    for (GUIPanel* panel : panels) {
        // Skipping hidden panels keeps their hide events from being raised again, which matters
        // for those that stay active at opacity 0, since HidePanel does not turn them away.
        if (!IsRegistered(panel) || panel->nameID == panelID || !panel->isPanelVisible) continue;
        Log::Info(std::string("Close ") + ToString(panel->nameID));
        panel->HidePanel();
    }
}

void GUISystem::AddToHistory(PanelNameID openPanel) {
    // Menu is the root of navigation: Menu, Gameplay, GameoverWin followed by Menu leaves just
    // Menu, so going back cannot lead behind it.
    if (openPanel == PanelNameID::Menu) panelHistory.clear();
    panelHistory.push_back(openPanel);
}

void GUISystem::RemoveFromHistory(PanelNameID closePanel) {
    // Only the top entry is removed; an identifier deeper in the history stays.
    if (!panelHistory.empty() && panelHistory.back() == closePanel) panelHistory.pop_back();
}

PanelNameID GUISystem::GetLastFromHistory() const {
    const size_t n = panelHistory.size();
    if (n >= 2) return panelHistory[n - 2];
    if (n == 1) return panelHistory[0];
    return PanelNameID::Menu;
}

void GUISystem::OpenLastPanel() {
    const size_t n = panelHistory.size();
    if (n >= 2) {
        // With Menu, Gameplay this takes Menu and drops Gameplay. Menu is then already on top, so
        // it is opened without being added again.
        PanelNameID taken = panelHistory[n - 2];
        panelHistory.pop_back();
        OpenPanel(taken, false, false);
        return;
    }
    OpenPanel(PanelNameID::Menu, false, false);
    // Going back from the only entry opens Menu and leaves the history empty; a further step back
    // opens Menu again.
    if (n == 1) panelHistory.clear();
}

void GUISystem::ReportNewPanel(GUIPanel& panel) {
    if (std::find(allGuiPanels.begin(), allGuiPanels.end(), &panel) != allGuiPanels.end()) return;
    allGuiPanels.push_back(&panel);
    Log::Info(std::string("NewPanelReported: ") + ToString(panel.nameID));
}

void GUISystem::ForgetPanel(const GUIPanel& panel) {
    // Compares addresses only and reads nothing from the panel, which is already in its destructor
    // when this is called.
    std::erase(allGuiPanels, &panel);
}

}  // namespace upshot
