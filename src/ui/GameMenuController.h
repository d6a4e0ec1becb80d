#pragma once
/// The app around the board: the heads-up display (the current mission with its live argument,
/// the missions and rows of this game, the tutorial's words), the pause panel with the back key
/// and focus loss, the settings panel's switches, the end-of-game summary and the lasting stats.
/// The panels are the framework's (GUISystem history, GUIPanel fades on real time); while one is
/// open drawing is locked, and the pause stops game time.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/PanelNameID.h"
#include "framework/settings/PlayerSettings.h"
#include "game/GameInProgress.h"
#include "game/GameStats.h"
#include "game/ShareLink.h"
#include "game/ShareText.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"
#include "ui/TextWriter.h"

namespace upshot {

class GameManager;

/// What a tap on a panel's control did, for the sounds.
enum class MenuControl { Button, SwitchOn, SwitchOff };

/// A control of a watched replay's viewer, which the viewer answers.
enum class WatchControl { Pause, Speed1, Speed2, Speed4, BackToOwnGame };

class GameMenuController final : public Cloneable<GameMenuController, Behaviour> {
public:
    /// A label whose text the controller keeps up to date ("Mission", "Progress", "Tutorial",
    /// "Stats", "Summary").
    struct ValueLabel {
        std::string Value;
        Handle<Label> Target;
        // What writes it (found by name at start) and the fingerprint of what it shows.
        void (GameMenuController::*Write)(TextWriter&) const = nullptr;
        uint64_t Hash = 0;
        bool Written = false;
    };
    /// A text the panel data may show in a Value element, by its name ("Stats"): adding one
    /// is one entry of ShownValues and the function that writes it.
    struct ShownValue {
        const char* Name;
        void (GameMenuController::*Write)(TextWriter&) const;
    };
    static const std::vector<ShownValue>& ShownValues();
    static std::vector<std::string> ShownValueNames();
    /// A switch of the settings panel: its caption's state label and face.
    struct SwitchView {
        PlayerSetting Setting = PlayerSetting::Music;
        Handle<Label> State;
        Handle<UiImage> Knob;
    };

    /// A panel's button or switch was tapped.
    Event<MenuControl> ControlUsedEvent;
    /// A control of the replay viewer was used (its buttons, or their keys: Space, 1, 2, 4).
    Event<WatchControl> WatchControlEvent;

    /// While a replay is watched: the viewer's line ("Replay  turn 5 of 30  2x"), its pause
    /// button's caption, its speed (1, 2 or 4) and whether the watched game began with the
    /// tutorial (Play this board starts it the same way). The viewer keeps them up to date.
    std::string WatchStatus;
    bool WatchPaused = false;
    int WatchSpeed = 1;
    bool WatchTutorial = false;
    /// True when the game of this scene is a watched replay: nothing of it is counted or saved.
    bool Watching() const { return _watching; }
    /// Shows a message to the player for `seconds` of real time (a refused replay or link, a
    /// game that came back), in the scene being played or, when none is, in the next one. It
    /// goes when its time is up or with the scene that showed it.
    static void ShowNotice(const std::string& text, double seconds = kNoticeSeconds);
    /// Takes the notice away, shown or still waiting for a scene.
    static void ClearNotice();
    /// How long a notice stays unless told otherwise, in seconds of real time.
    static constexpr double kNoticeSeconds = 10;
    /// The notice being shown, "" when none.
    static const std::string& Notice() { return s_notice; }
    /// Opens the summary of the game as it stands (a watched replay's end); nothing when a
    /// summary is open already.
    void ShowWatchedSummary();

    std::vector<ValueLabel> Values;
    std::vector<SwitchView> Switches;
    /// The highlights of the tutorial's allowed cells (shown while the tutorial runs).
    ObjectHandle TutorialCells;
    /// What the HUD says for each drawing of the tutorial (the last one stays).
    std::vector<std::string> TutorialSteps;
    /// The hints "How to play" lists, one a paragraph.
    std::vector<std::string> HowToPlay;
    /// The designer data's hash as the number a shared link carries to name it.
    uint64_t LinkDataHash = 0;
    Color SwitchOnColor{0.25f, 0.62f, 0.38f, 1};
    Color SwitchOffColor{0.22f, 0.24f, 0.32f, 1};
    /// What a saved board names, so that it is rebuilt only by the same game on the same data:
    /// the designer data's rules hash and the game's version.
    std::string DataHash;
    std::string GameVersion;

    /// The panel on top (the top of the panel history), or none.
    std::optional<PanelNameID> OpenPanel() const;
    /// Its name for scripts ("Pause"), or "" when none is open.
    std::string OpenPanelName() const;
    /// The current text of a value label (as the HUD shows it).
    std::string ValueText(const std::string& value) const;
    const GameStats& Stats() const { return _stats; }
    /// This game so far.
    const GameResult& CurrentGame() const { return _game; }
    /// The last finished game as a link holds it (the scene's mode and every turn since the
    /// scene began, which is what replays it), and its own turns as the share picture draws them.
    const SharedGame& LastGame() const { return _lastShared; }
    const std::vector<TurnMark>& LastGameTurns() const { return _lastMarks; }
    /// The text the summary's Share sends: the last game, its picture and its link.
    std::string ShareTextOfLastGame() const;
    bool Paused() const { return _paused; }
    /// True when the pause panel is open with nothing below it in the menus: the back key would
    /// resume the game there, and a page's back button lets the player leave instead.
    bool AtPauseTop() const;

    // The controls' actions.
    void Pause();
    void Resume();
    /// A fresh game: the game manager's Restart (the scene reloads).
    void Restart();
    /// The pause panel's Restart: asks first when the game has any progress (a drawing taken),
    /// since a restart ends it; restarts at once otherwise.
    void AskRestart();
    void OpenSettings();
    /// The back key: one step back in the panel history; at its top the pause resumes and the
    /// summary goes on.
    void Back();
    /// Closes the end-of-game summary; play goes on with the fresh board.
    void Continue();
    void Quit();
    /// Shares the last finished game (the summary's Share): its text and link go to the
    /// platform's share sheet or clipboard; the summary says what happened.
    void Share();
    /// Starts today's daily board from free play, or free play from a daily game (the pause's
    /// mode button).
    void SwitchMode();
    /// Whether the last finished daily game was the one its day counts (false: practice).
    bool LastDailyCounted() const { return _lastDailyCounted; }
    /// Opens the list of hints from the pause panel.
    void OpenHowToPlay();
    /// A fresh game of the watched replay's board: its mode and seed (a daily board's rules
    /// decide whether it counts), the viewer left behind. Asks first when the player's own
    /// game in progress waits in the save, since the new game ends it.
    void PlayBoard();
    /// Leaves a watched replay for the player's own game: the one in progress that waits in
    /// the save (the viewer brings it back), or a fresh one when none waits.
    void BackToMyGame();
    /// True when the player's own game runs here and has progress (a drawing taken) and the
    /// rules have not ended it: watching a replay now would take it off the board.
    bool OwnGameAtStake() const;
    /// Runs `action` once the player says yes on the panel `ask` (its Confirm button), which
    /// opens over whatever is open (over the game, the game waits as at a pause); Back
    /// answers no and drops it. A second request while `ask` is open replaces the first.
    void AskFirst(PanelNameID ask, std::function<void()> action);
    /// The yes of an asking panel: runs what it asked about.
    void Confirm();
    /// Runs the action named in the panel data ("Resume", ...); an unknown name does nothing
    /// (the data check refuses it at load).
    void Act(const std::string& action);
    /// The names the panel data may give a button's Action, each with what it runs.
    struct Action {
        const char* Name;
        void (GameMenuController::*Run)();
    };
    static const std::vector<Action>& Actions();
    static std::vector<std::string> ActionNames();
    /// Flips one of the player's switches (a tap on the settings panel).
    void ToggleSetting(PlayerSetting setting);
    /// Something other than drawings changed the board (a script's `board`): the game in
    /// progress is saved from now on without its drawings, which could not give it back.
    void ForgetBoard() { _boardKept = false; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Follow(GameManager& gm);
    void Unfollow();
    /// The rebuild of the saved game has ended: its record, kept in the save folder, goes on.
    void OnRebuilt();
    /// The board as the save keeps it, or nothing when it cannot be rebuilt.
    std::optional<GameInProgress::SavedBoard> BoardToSave() const;
    void OnGameLost();
    /// A game has ended by the rules: a daily game is entered in the stats, and one that ended
    /// by its turns (no loss, so no lose popup) shows its summary now.
    void OnGameEnded();
    void ShowSummary();
    /// Restarts into the given mode (nothing: free play on a fresh seed).
    void RestartInto(std::optional<GameMode> mode);
    void WriteMode(TextWriter& w) const;
    void WriteModeSwitch(TextWriter& w) const;
    void WriteDailySummary(TextWriter& w) const;
    /// Moves the game time played since the last checkpoint into the stats.
    void CheckpointTime();
    void CountMissions();
    /// Saves the stats and the game in progress (after a turn, at a pause, a quit or the end of
    /// the scene).
    void SaveProgress();
    /// Ends the current game's record (a loss or a restart); returns what it achieved.
    GameResult FinishGame();
    void StartGameRecord();
    void LockDrawing();
    void Refresh();
    /// Everything the texts, switches and lights show depends on, as numbers: the frame's
    /// refresh rebuilds the texts only when it changed, so a frame at rest allocates nothing.
    void WriteMission(TextWriter& w) const;
    void WriteGoalProgress(TextWriter& w) const;
    void WriteProgress(TextWriter& w) const;
    void WriteTutorial(TextWriter& w) const;
    void WriteStats(TextWriter& w) const;
    void WriteSummary(TextWriter& w) const;
    void WriteHowToPlay(TextWriter& w) const;
    void WriteShared(TextWriter& w) const;
    /// Why progress is not being saved (a full disk, another copy of the game), or nothing.
    void WriteSaveNotice(TextWriter& w) const;
    void WriteNotice(TextWriter& w) const;
    void WriteWatch(TextWriter& w) const;
    void WriteWatchPause(TextWriter& w) const;
    void WriteWatchSpeed1(TextWriter& w) const;
    void WriteWatchSpeed2(TextWriter& w) const;
    void WriteWatchSpeed4(TextWriter& w) const;
    void WatchPause();
    void WatchSpeed1();
    void WatchSpeed2();
    void WatchSpeed4();
    void RaiseWatch(WatchControl control);
    /// Saves again what could not be saved, a few seconds apart, while saving fails.
    void RetrySaves();
    static constexpr double kSaveRetrySeconds = 3;
    void ClosePanels();
    /// Opens a panel from the pause panel (settings, how to play).
    void OpenOverPause(PanelNameID id);
    /// Opens a panel over the one on top, or alone when none is open.
    void OpenOnTop(PanelNameID id);
    /// True when the player's own game in progress waits in the save under a watched replay
    /// (a new game of the player's would end it).
    bool SavedGameAtStake() const;
    /// A fresh game from a watched replay (its pause's Restart or mode button, Play this
    /// board): the player's own game waiting in the save ends here, asked first.
    void NewGameFromWatched(std::function<void()> start);

    GameStats _stats;
    GameResult _game;
    GameResult _lastGame;
    /// The scene's mode and turns, the marks of this game's turns, and both as the last
    /// finished game left them.
    SharedGame _scene;
    std::string _lastLossReason;  // why the game of the summary was lost
    std::vector<TurnMark> _marks;
    SharedGame _lastShared;
    std::vector<TurnMark> _lastMarks;
    /// What the last Share did ("Link copied"), shown on the summary until the next game ends.
    std::string _shareStatus;
    /// The day of the scene's daily board ("" in free play), kept as text for the HUD.
    std::string _dailyDay;
    /// The last finished daily game: its day, score, share text (without the link), and
    /// whether it was the day's counted one.
    bool _lastWasDaily = false;
    bool _lastDailyCounted = false;
    CalendarDate _lastDailyDate;
    int _lastDailyScore = 0;
    std::string _lastDailyText;
    int _missionsAtStart = 0;
    /// The scene's board began with the tutorial; its drawings still rebuild it.
    bool _sceneTutorial = false;
    bool _tutorialRunning = false;
    GameMode _sceneMode;
    bool _boardKept = true;
    int _turnRows = 0;
    /// The game's score is final: the rules ended it (its tally has gone on to the next game).
    bool _scoreFinal = false;
    double _timeCheckpoint = 0;
    bool _paused = false;
    bool _turnRunning = false;
    ObjectId _followed;
    double _nextSaveRetry = 0;
    bool _watching = false;
    /// What the open asking panel asks about (nothing when none asks).
    std::function<void()> _confirmAction;
    static std::string s_notice;
    /// Real time at which the notice goes; below 0 until it is first shown, for s_noticeSeconds.
    static double s_noticeUntil;
    static double s_noticeSeconds;
};

}  // namespace upshot
