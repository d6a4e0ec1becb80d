#pragma once
/// Turns app-state changes (the messenger's "PreGameStateChange") into panel changes through the
/// GUISystem, offers one operation per panel transition for controls, applies the GUI
/// visibility setting to the view group on its own object and forwards button presses to the
/// input lock.

#include "framework/gui/GameState.h"
#include "framework/gui/SingletonBehaviour.h"

namespace upshot {

class GUIManager : public SingletonBehaviour<GUIManager> {
public:
    static constexpr const char* TypeName = "GUIManager";

    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<GUIManager>(*this);
    }

    /// Opens the panel of `newGameState`; states without a panel do nothing.
    void OnGameStatePreChange(GameState newGameState, GameState previousGameState);
    void OpenMenuPanel();
    void OpenSettingsPanel();
    void CloseSettingsPanel();
    void OpenPausePanel();
    void ClosePausePanel();
    void OpenGameplayPanel();
    void OpenGameOverWinPanel();
    void CloseGameOverWinPanel();
    void OpenGameOverLoosePanel();
    /// Locks user-interface input briefly.
    void ButtonOnClick();
    /// Sets the opacity of its view group from GUIConfiguration::GuiVisible (1 or 0), leaving
    /// interactivity and the active flag alone.
    void OnGUIChangeVisibility();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
};

}  // namespace upshot
