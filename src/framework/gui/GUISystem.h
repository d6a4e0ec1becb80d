#pragma once
/// The single registry of the app's panels: opens and closes panels by identifier (optionally
/// closing every other visible one), keeps a navigation history of identifiers and answers the
/// back key (Escape, or the phone's Back) by going back one step in it.

#include <vector>

#include "framework/gui/PanelNameID.h"
#include "platform/GameObject.h"

namespace upshot {

class GUIPanel;

class GUISystem : public Cloneable<GUISystem, Behaviour> {
public:
    /// The one registry, or nullptr before the first GUISystem has been created.
    static GUISystem* instance() { return _instance; }

    /// Registered panels in registration order; designers may pre-fill it.
    std::vector<GUIPanel*> allGuiPanels;
    /// The identifier last opened, or after a close the history's entry below the top; for
    /// observers only.
    PanelNameID currentPanel = PanelNameID::Menu;
    /// Navigation history, oldest first.
    std::vector<PanelNameID> panelHistory;

    GUISystem() = default;
    GUISystem(const GUISystem&) = default;
    ~GUISystem() override;

    void OpenPanel(PanelNameID _openPanel, bool addToHistory, bool closeOtherPanels);
    /// With history, without closing the others.
    void OpenPanel(int panelID);
    /// Without history, closing every other visible panel.
    void OpenPopup(int panelID);
    void OpenPopup(PanelNameID panelID);
    void ClosePanel(PanelNameID _closePanel, bool removeFromHistory);
    /// The same as ClosePanel.
    void ClosePanelSafe(PanelNameID _closePanel, bool removeFromHistory);
    /// Removing it from the history.
    void ClosePanel(int panelID);
    /// Leaving the history alone.
    void ClosePopup(int panelID);
    void ClosePopup(PanelNameID panelID);
    /// Goes back one step in the history (the back key).
    void OpenLastPanel();
    /// The entry below the top of the history; the only entry; Menu when empty.
    PanelNameID GetLastFromHistory() const;
    /// Registers a panel once; later reports of the same panel do nothing.
    void ReportNewPanel(GUIPanel& panel);
    /// Drops a panel being destroyed from the registry.
    void ForgetPanel(const GUIPanel& panel);

protected:
    void Awake() override;
    void Update() override;

private:
    bool IsRegistered(const GUIPanel* panel) const;
    void ClosePanelBut(PanelNameID panelID);
    void AddToHistory(PanelNameID openPanel);
    void RemoveFromHistory(PanelNameID closePanel);

    static inline GUISystem* _instance = nullptr;
    bool physicalBackButtonEnable = true;
};

}  // namespace upshot
