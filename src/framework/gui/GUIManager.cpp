/*
 * Maps app states to panel requests and hands them to the GUISystem. While the manager is enabled,
 * the messenger calls OnGameStatePreChange, which picks an Open method; these pass two flags on,
 * the first for the history, the second for closing the other visible panels. The GUI visibility
 * setting takes another path: at Start and after a change it is written as opacity to the group on
 * the manager's own object. Panel and button calls throw when the scene lacks the system or the
 * lock they need.
 */
#include "framework/gui/GUIManager.h"

#include <stdexcept>

#include "framework/config/GUIConfiguration.h"
#include "framework/gui/GUIEventSystemLock.h"
#include "framework/gui/GUISystem.h"
#include "framework/gui/Message.h"
#include "framework/gui/Messenger.h"
#include "platform/Ui.h"

namespace upshot {

namespace {

GUISystem& System() {
    GUISystem* system = GUISystem::instance();
    if (!system) throw std::runtime_error("GUIManager: the scene has no GUISystem");
    return *system;
}

/// A changed GuiVisible takes effect at once, on the manager found (or made) then.
[[maybe_unused]] const bool kFollowsGuiVisible = [] {
    // Gives the subscription an owner address that stays valid for the whole program, since no
    // object stands behind it.
    static const int owner = 0;
    GUIConfiguration::GuiVisibleValueChanged().Add(&owner, 0, [] {
        // Without a running engine there is no scene to apply the value to; a manager started
        // later reads it in Start.
        if (Engine::CurrentOrNull()) GUIManager::instance().OnGUIChangeVisibility();
    });
    return true;
}();

}  // namespace

void GUIManager::Awake() {
    if (!GetGameObject().GetComponent<CanvasGroup>()) GetGameObject().AddComponent<CanvasGroup>();
}

void GUIManager::OnEnable() {
    Messenger::AddListener(Message::PreGameStateChange, this, &GUIManager::OnGameStatePreChange);
}

void GUIManager::OnDisable() {
    Messenger::RemoveListener(Message::PreGameStateChange, this, &GUIManager::OnGameStatePreChange);
}

void GUIManager::Start() {
    // The change handler runs only when the setting changes, so its initial value has to be
    // applied here.
    OnGUIChangeVisibility();
}

void GUIManager::OnGameStatePreChange(GameState newGameState, GameState /*previousGameState*/) {
    switch (newGameState) {
        case GameState::Settings:
            OpenSettingsPanel();
            break;
        case GameState::Gameplay:
            OpenGameplayPanel();
            break;
        case GameState::Pause:
            OpenPausePanel();
            break;
        case GameState::Menu:
            OpenMenuPanel();
            break;
        case GameState::GameOverWin:
            OpenGameOverWinPanel();
            break;
        case GameState::GameOverLose:
            OpenGameOverLoosePanel();
            break;
        default:
            break;  // SplashScreen, PreGameplay, PostGameplay and unknown values
    }
}

void GUIManager::OpenMenuPanel() {
    // Adding Menu empties the history first, so Menu becomes its only entry.
    System().OpenPanel(PanelNameID::Menu, true, true);
}

void GUIManager::OpenSettingsPanel() {
    System().OpenPanel(PanelNameID::Settings, false, true);
}

void GUIManager::CloseSettingsPanel() {
    // Settings was opened without a history entry, so there is none to remove; opening Menu then
    // resets the history.
    System().ClosePanelSafe(PanelNameID::Settings, false);
    System().OpenPanel(PanelNameID::Menu, true, true);
}

void GUIManager::OpenPausePanel() {
    System().OpenPanel(PanelNameID::Pause, false, true);
}

void GUIManager::ClosePausePanel() {
    System().ClosePanelSafe(PanelNameID::Pause, false);
    System().OpenPanel(PanelNameID::Gameplay, true, true);
}

void GUIManager::OpenGameplayPanel() {
    System().OpenPanel(PanelNameID::Gameplay, true, true);
}

void GUIManager::OpenGameOverWinPanel() {
    System().OpenPanel(PanelNameID::GameoverWin, true, true);
}

void GUIManager::CloseGameOverWinPanel() {
    // Takes the identifier off the history if it is on top, and opens nothing in its place.
    System().ClosePanel(PanelNameID::GameoverWin, true);
}

void GUIManager::OpenGameOverLoosePanel() {
    System().OpenPanel(PanelNameID::GameoverLose, true, true);
}

void GUIManager::ButtonOnClick() {
    GUIEventSystemLock* lock = GUIEventSystemLock::instance();
    if (!lock) throw std::runtime_error("GUIManager: the scene has no GUIEventSystemLock");
    lock->LockForTime();
}

void GUIManager::OnGUIChangeVisibility() {
    CanvasGroup* group = GetGameObject().GetComponent<CanvasGroup>();
    // The group is looked up on each call instead of being cached, so a missing one is simply
    // added again.
    if (!group) group = &GetGameObject().AddComponent<CanvasGroup>();
    const GUIConfiguration* config = GUIConfiguration::instance();
    if (!config) throw std::runtime_error("GUIManager: no GUIConfiguration record found");
    group->SetAlpha(config->GuiVisible ? 1.0f : 0.0f);
}

}  // namespace upshot
