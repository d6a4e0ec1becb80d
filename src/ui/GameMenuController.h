#pragma once
/// The app around the board: the heads-up display (the current mission with its live argument,
/// the missions and rows of this game, the tutorial's words), the pause panel with the back key
/// and focus loss, the settings panel's switches, the end-of-game summary and the lasting stats.
/// The panels are the framework's (GUISystem history, GUIPanel fades on real time); while one is
/// open drawing is locked, and the pause stops game time.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/PanelNameID.h"
#include "framework/settings/PlayerSettings.h"
#include "game/GameStats.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class GameManager;

class GameMenuController final : public Cloneable<GameMenuController, Behaviour> {
public:
    /// A label whose text the controller keeps up to date ("Mission", "Progress", "Tutorial",
    /// "Stats", "Summary").
    struct ValueLabel {
        std::string Value;
        Handle<Label> Target;
    };
    /// A switch of the settings panel: its caption's state label and face.
    struct SwitchView {
        PlayerSetting Setting = PlayerSetting::Music;
        Handle<Label> State;
        Handle<UiImage> Knob;
    };

    std::vector<ValueLabel> Values;
    std::vector<SwitchView> Switches;
    /// The highlights of the tutorial's allowed cells (shown while the tutorial runs).
    ObjectHandle TutorialCells;
    /// What the HUD says for each drawing of the tutorial (the last one stays).
    std::vector<std::string> TutorialSteps;
    Color SwitchOnColor{0.25f, 0.62f, 0.38f, 1};
    Color SwitchOffColor{0.22f, 0.24f, 0.32f, 1};

    /// The panel on top (the top of the panel history), or none.
    std::optional<PanelNameID> OpenPanel() const;
    /// Its name for scripts ("Pause"), or "" when none is open.
    std::string OpenPanelName() const;
    /// The current text of a value label (as the HUD shows it).
    std::string ValueText(const std::string& value) const;
    const GameStats& Stats() const { return _stats; }
    /// This game so far.
    const GameResult& CurrentGame() const { return _game; }
    bool Paused() const { return _paused; }
    /// True when the pause panel is open with nothing below it in the menus: the back key would
    /// resume the game there, and a page's back button lets the player leave instead.
    bool AtPauseTop() const;

    // The controls' actions.
    void Pause();
    void Resume();
    /// A fresh game: the game manager's Restart (the scene reloads).
    void Restart();
    void OpenSettings();
    /// The back key: one step back in the panel history; at its top the pause resumes and the
    /// summary goes on.
    void Back();
    /// Closes the end-of-game summary; play goes on with the fresh board.
    void Continue();
    void Quit();
    /// Runs the action named in the panel data ("Resume", ...).
    void Act(const std::string& action);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Follow(GameManager& gm);
    void Unfollow();
    void OnGameLost();
    /// Moves the game time played since the last checkpoint into the stats.
    void CheckpointTime();
    /// Ends the current game's record (a loss or a restart); returns what it achieved.
    GameResult FinishGame();
    void StartGameRecord();
    void LockDrawing();
    void Refresh();
    /// Everything the texts, switches and lights show depends on, as numbers: the frame's
    /// refresh rebuilds the texts only when it changed, so a frame at rest allocates nothing.
    std::array<double, 32> ShownState() const;
    std::string SummaryText(const GameResult& game) const;
    std::string StatsText() const;
    std::string MissionText() const;
    std::string TutorialText() const;
    void ClosePanels();

    GameStats _stats;
    GameResult _game;
    GameResult _lastGame;
    int _missionsAtStart = 0;
    int _turnRows = 0;
    double _timeCheckpoint = 0;
    bool _paused = false;
    ObjectId _followed;
    std::array<double, 32> _shown{};
};

}  // namespace upshot
