#include "ui/GameMenuController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "game/GameInProgress.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Sharing.h"
#include "platform/Storage.h"
#include "ui/TextWriter.h"

namespace upshot {

namespace {

enum Tag { kLineTag = 1, kComboTag, kDrawnTag, kLostTag, kTurnTag, kEndedTag, kRebuiltTag };

/// Writes a time as m:ss or h:mm:ss.
void WriteDuration(TextWriter& w, double seconds) {
    const long total = long(std::floor(std::max(0.0, seconds)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    w << text;
}

GUISystem* Panels() {
    return GUISystem::instance();
}

}  // namespace

std::string GameMenuController::s_notice;
double GameMenuController::s_noticeUntil = -1;
double GameMenuController::s_noticeSeconds = kNoticeSeconds;

void GameMenuController::ShowNotice(const std::string& text, double seconds) {
    s_notice = text;
    s_noticeUntil = -1;
    s_noticeSeconds = seconds;
}

void GameMenuController::ClearNotice() {
    ShowNotice("");
}

void GameMenuController::Start() {
    for (ValueLabel& v : Values)
        for (const ShownValue& shown : ShownValues())
            if (v.Value == shown.Name) v.Write = shown.Write;
    _stats = GameStats::Load();
    _timeCheckpoint = GetGameObject().GetEngine().Time().GameTime;
    if (GameManager* gm = GameManager::Instance()) {
        _watching = gm->Watched();
        Follow(*gm);
    }
    StartGameRecord();
    // A board being rebuilt takes up its record once it stands where it was left.
    if (GameManager::Rebuilding()) return;
    // A game left by a quit or a crash goes on: its record continues (its rows and time are in
    // the stats already), and it counts as played once, when it ends. A watched replay leaves
    // it for the player's next game.
    if (const auto left = _watching ? std::nullopt : GameInProgress::Load()) {
        _missionsAtStart -= left->Result.Missions;
        _game = left->Result;
    }
    Refresh();
}

void GameMenuController::OnRebuilt() {
    // The board is where the player left it; the record saved with it is the game's own (its
    // time included), and the rows it counts are in the lifetime stats already.
    if (const auto left = GameInProgress::Load()) _game = left->Result;
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    _missionsAtStart = (mc ? mc->MissionsCompleted() : 0) - _game.Missions;
    _scoreFinal = false;
    _timeCheckpoint = GetGameObject().GetEngine().Time().GameTime;
    Refresh();
}

void GameMenuController::OnDestroy() {
    // A rebuild cut off leaves the saved game as it was.
    if (!GameManager::Rebuilding()) SaveProgress();
    Unfollow();
    // The pause belongs to this scene; the next one starts with time running.
    if (_paused) GetGameObject().GetEngine().SetTimeScale(1);
    // So does a notice on screen ("Game resumed" is about this game, not the next one); one
    // given as the scene ends has not been seen yet and waits for the next scene.
    if (s_noticeUntil >= 0) ClearNotice();
}

void GameMenuController::Follow(GameManager& gm) {
    _followed = gm.GetGameObject().Id();
    _scene = SharedGame();
    _scene.Daily = gm.Mode().IsDaily();
    _scene.Date = gm.Mode().Date;
    _scene.Seed = gm.Mode().Seed;
    _scene.DataHash = LinkDataHash;
    _scene.Tutorial = gm.IsTutorial();
    _scene.GridWidth = std::clamp(gm.Configuration->GridSize.x, 1, 255);
    _dailyDay = _scene.Daily ? _scene.Date.ToString() : "";
    _sceneTutorial = gm.IsTutorial();
    _tutorialRunning = _sceneTutorial;
    _sceneMode = gm.Mode();
    gm.OnClearedLineEvent.Add(this, kLineTag, [this](int) {
        ++_game.Rows;
        // A rebuilt game's rows were counted when they were cleared.
        if (!GameManager::Rebuilding()) _stats.AddRows(1);
        _game.BestCombo = std::max(_game.BestCombo, ++_turnRows);
        if (!_marks.empty()) _marks.back() = ShareText::Mark(_turnRows, false);
    });
    gm.OnComboEvent.Add(this, kComboTag, [this](int) { ++_game.Combos; });
    gm.DrawnFigureEvent.Add(this, kDrawnTag, [this]() {
        ++_game.Turns;
        _turnRows = 0;
    });
    gm.TurnTakenEvent.Add(this, kTurnTag, [this](const std::vector<Int2>& cells) {
        _scene.Drawings.push_back(cells);
        _marks.push_back(TurnMark::Nothing);
    });
    gm.OnGameLostEvent.Add(this, kLostTag, [this]() { OnGameLost(); });
    // The rules end a game at its loss, before the lose popup; its score is final from then.
    gm.OnGameEndedEvent.Add(this, kEndedTag, [this, &gm]() {
        _game.Score = gm.LastGame().Score;
        _scoreFinal = true;
        OnGameEnded();
    });
    gm.RebuiltEvent.Add(this, kRebuiltTag, [this]() { OnRebuilt(); });
}

void GameMenuController::Unfollow() {
    GameObject* go = ResolveObject(_followed);
    GameManager* gm = go ? go->GetComponent<GameManager>() : nullptr;
    if (gm) {
        gm->OnClearedLineEvent.Remove(this, kLineTag);
        gm->OnComboEvent.Remove(this, kComboTag);
        gm->DrawnFigureEvent.Remove(this, kDrawnTag);
        gm->OnGameLostEvent.Remove(this, kLostTag);
        gm->TurnTakenEvent.Remove(this, kTurnTag);
        gm->OnGameEndedEvent.Remove(this, kEndedTag);
        gm->RebuiltEvent.Remove(this, kRebuiltTag);
    }
    _followed = ObjectId();
}

void GameMenuController::StartGameRecord() {
    _game = GameResult();
    _turnRows = 0;
    _scoreFinal = false;
    _marks.clear();
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    _missionsAtStart = mc ? mc->MissionsCompleted() : 0;
}

void GameMenuController::CheckpointTime() {
    const double now = GetGameObject().GetEngine().Time().GameTime;
    _stats.AddTime(now - _timeCheckpoint);
    _game.Seconds += now - _timeCheckpoint;
    _timeCheckpoint = now;
}

void GameMenuController::CountMissions() {
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    // At the scene's end the game manager may be gone before this: the count stands as the
    // last turn left it.
    if (!mc) return;
    _game.Missions = mc->MissionsCompleted() - _missionsAtStart;
}

std::optional<GameInProgress::SavedBoard> GameMenuController::BoardToSave() const {
    // The game manager may be gone already (the scene's end): what it was is kept here.
    const GameManager* gm = GameManager::Instance();
    const bool tutorial =
        gm && gm->GetGameObject().Id() == _followed ? gm->IsTutorial() : _tutorialRunning;
    // A tutorial cut off starts again from its beginning, as a first game does: half a lesson
    // is no lesson. Once it is done, its board is rebuilt with the rest.
    if (!_followed || !_boardKept || tutorial ||
        _scene.Drawings.size() > size_t(GameInProgress::SavedBoard::kMaxTurns))
        return std::nullopt;
    GameInProgress::SavedBoard board;
    board.Mode = _sceneMode;
    board.Tutorial = _sceneTutorial;
    board.DataHash = DataHash;
    board.GameVersion = GameVersion;
    board.Turns = _scene.Drawings;
    return board;
}

void GameMenuController::SaveProgress() {
    CheckpointTime();
    CountMissions();
    if (_watching) return;
    // The game first: a stop between the two writes then leaves a game that has counted no
    // more than the stats hold.
    if (_game.Turns > 0)
        GameInProgress{_game, BoardToSave(), ""}.Save();
    else
        GameInProgress::Clear();
    _stats.Save();
}

GameResult GameMenuController::FinishGame() {
    // A game that ended before the board being rebuilt was left was counted when it ended.
    const bool counted = GameManager::Rebuilding();
    if (!counted) CheckpointTime();
    CountMissions();
    GameResult finished = _game;
    _lastShared = _scene;
    _lastMarks = _marks;
    _shareStatus.clear();
    if (!counted && !_watching) {
        _stats.CountFinishedGame(finished);
        GameInProgress::Clear();
        _stats.Save();
    }
    StartGameRecord();
    return finished;
}

void GameMenuController::OnGameEnded() {
    const GameManager* gm = GameManager::Instance();
    if (!gm) return;
    _lastWasDaily = gm->Mode().IsDaily();
    if (_lastWasDaily && !GameManager::Rebuilding()) {
        _lastDailyDate = gm->Mode().Date;
        _lastDailyScore = gm->LastGame().Score;
        // A day's board counts on its day (or just after midnight, for a game begun the day
        // before); a past day's board played again is practice.
        const int64_t day = _lastDailyDate.DaysSinceEpoch();
        const int64_t today = CalendarDate::TodayUtc().DaysSinceEpoch();
        const bool current = day >= today - 1 && day <= today;
        // A watched daily game was someone's game, never the player's day.
        _lastDailyCounted =
            !_watching && current &&
            _stats.AddDailyGame(_lastDailyDate, _lastDailyScore) == DailyOutcome::Counted;
        if (!_watching) _stats.Save();
    }
    if (!gm->LastGame().Lost) ShowSummary();
}

void GameMenuController::ShowWatchedSummary() {
    if (OpenPanel() == PanelNameID::GameoverLose) return;
    if (GameManager* gm = GameManager::Instance()) {
        _lastWasDaily = gm->Mode().IsDaily();
        if (_lastWasDaily) {
            _lastDailyDate = gm->Mode().Date;
            _lastDailyScore = _scoreFinal ? gm->LastGame().Score : gm->CurrentGame().Score;
            _lastDailyCounted = false;
        }
    }
    ShowSummary();
}

void GameMenuController::PlayBoard() {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !_watching || OpenPanel() != PanelNameID::GameoverLose) return;
    NewGameFromWatched([this] {
        const GameManager* m = GameManager::Instance();
        if (!m) return;
        // A daily board is its date's (the daily rules say whether this try counts); free
        // play is the same seed again.
        GameManager::SetNextGame(m->Mode().IsDaily() ? GameMode::Daily(m->Mode().Date)
                                                     : GameMode::FreePlay(m->Mode().Seed),
                                 WatchTutorial);
        RestartInto(std::nullopt);
    });
}

void GameMenuController::BackToMyGame() {
    if (!_watching) return;
    if (SavedGameAtStake()) {
        ClosePanels();
        _paused = false;
        GetGameObject().GetEngine().SetTimeScale(1);
        RaiseWatch(WatchControl::BackToOwnGame);
    } else {
        RestartInto(std::nullopt);
    }
}

bool GameMenuController::SavedGameAtStake() const {
    if (!_watching) return false;
    const auto left = GameInProgress::Load();
    return left && left->Result.Turns > 0;
}

void GameMenuController::NewGameFromWatched(std::function<void()> start) {
    // The player's own game in progress (left as it was while they watched) gives way to the
    // new one, as a restart's does, once the player says so: its record would otherwise be
    // attached to the new game.
    auto run = [start = std::move(start)] {
        GameInProgress::Clear();
        start();
    };
    if (SavedGameAtStake())
        AskFirst(PanelNameID::ConfirmNewGame, std::move(run));
    else
        run();
}

bool GameMenuController::OwnGameAtStake() const {
    // A game the rules have ended (its lose popup may still run) has nothing left to lose.
    return !_watching && !GameManager::Rebuilding() && _game.Turns > 0 && !_scoreFinal;
}

void GameMenuController::AskFirst(PanelNameID ask, std::function<void()> action) {
    GUISystem* panels = Panels();
    if (!panels) {
        action();
        return;
    }
    _confirmAction = std::move(action);
    if (OpenPanel() == ask) return;
    if (!OpenPanel()) {
        // Over the game: it waits while the player decides, as at a pause (Back resumes it).
        SaveProgress();
        _paused = true;
        GetGameObject().GetEngine().SetTimeScale(0);
    }
    OpenOnTop(ask);
    LockDrawing();
}

void GameMenuController::Confirm() {
    const auto open = OpenPanel();
    if (open != PanelNameID::ConfirmWatch && open != PanelNameID::ConfirmNewGame) return;
    if (auto action = std::exchange(_confirmAction, nullptr)) action();
}

void GameMenuController::OnGameLost() {
    if (!_marks.empty()) _marks.back() = TurnMark::Loss;
    ShowSummary();
}

void GameMenuController::ShowSummary() {
    _lastGame = FinishGame();
    _lastDailyText =
        _lastWasDaily ? ShareText::Daily(_lastDailyDate, _lastDailyScore, _lastMarks, "") : "";
    const GameManager* gm = GameManager::Instance();
    _lastLossReason = gm ? gm->LossReason() : std::string();
    GUISystem* panels = Panels();
    // The summary of a game that ended before the rebuilt board was left was seen then.
    if (!panels || GameManager::Rebuilding()) return;
    // A loss while paused cannot happen (time stands still); a summary replaces any other panel.
    panels->panelHistory.clear();
    panels->OpenPanel(PanelNameID::GameoverLose, true, true);
    LockDrawing();
    Refresh();
}

std::optional<PanelNameID> GameMenuController::OpenPanel() const {
    const GUISystem* panels = Panels();
    if (!panels || panels->panelHistory.empty()) return std::nullopt;
    return panels->panelHistory.back();
}

std::string GameMenuController::OpenPanelName() const {
    const auto open = OpenPanel();
    return open ? ToString(*open) : "";
}

void GameMenuController::Pause() {
    GUISystem* panels = Panels();
    if (!panels || OpenPanel()) return;
    SaveProgress();
    _paused = true;
    GetGameObject().GetEngine().SetTimeScale(0);
    panels->OpenPanel(PanelNameID::Pause, true, true);
    LockDrawing();
    Refresh();
}

void GameMenuController::ClosePanels() {
    GUISystem* panels = Panels();
    if (!panels) return;
    for (PanelNameID id : {PanelNameID::Pause, PanelNameID::Settings, PanelNameID::GameoverLose,
                           PanelNameID::HowToPlay, PanelNameID::ConfirmRestart,
                           PanelNameID::ConfirmWatch, PanelNameID::ConfirmNewGame})
        panels->ClosePopup(id);
    panels->panelHistory.clear();
    _confirmAction = nullptr;
}

void GameMenuController::Resume() {
    if (!_paused) return;
    ClosePanels();
    _paused = false;
    _timeCheckpoint = GetGameObject().GetEngine().Time().GameTime;
    GetGameObject().GetEngine().SetTimeScale(1);
}

void GameMenuController::Continue() {
    if (OpenPanel() != PanelNameID::GameoverLose) return;
    ClosePanels();
    // The player's next press may draw at once (the bot's does, in the same frame).
    GameManager* gm = GameManager::Instance();
    DrawingController* dc = gm ? gm->GetDrawingController() : nullptr;
    if (dc && !GetGameObject().GetEngine().BoardInput().PointerHeld) dc->InputLocked = false;
}

void GameMenuController::Restart() {
    // A restart plays the same kind of game again: the day's board again (practice once the
    // day has counted), or free play on a fresh seed.
    const GameManager* gm = GameManager::Instance();
    if (gm && gm->Mode().IsDaily())
        RestartInto(GameMode::Daily(gm->Mode().Date));
    else
        RestartInto(std::nullopt);
}

void GameMenuController::SwitchMode() {
    const GameManager* gm = GameManager::Instance();
    if (!gm || OpenPanel() != PanelNameID::Pause) return;
    auto start = [this, daily = gm->Mode().IsDaily()] {
        if (daily)
            RestartInto(std::nullopt);
        else
            RestartInto(GameMode::Daily(CalendarDate::TodayUtc()));
    };
    if (_watching)
        NewGameFromWatched(std::move(start));
    else
        start();
}

void GameMenuController::RestartInto(std::optional<GameMode> mode) {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (mode) GameManager::SetNextGame(*mode);
    // A restarted game counts as played once the player has drawn in it.
    if (_game.Turns > 0)
        FinishGame();
    else
        SaveProgress();
    ClosePanels();
    _paused = false;
    GetGameObject().GetEngine().SetTimeScale(1);
    gm->Restart();
}

void GameMenuController::OpenOverPause(PanelNameID id) {
    if (OpenPanel() != PanelNameID::Pause) return;
    OpenOnTop(id);
}

void GameMenuController::OpenOnTop(PanelNameID id) {
    GUISystem* panels = Panels();
    if (!panels) return;
    const auto below = OpenPanel();
    panels->OpenPanel(id, true, true);
    // A panel still fading in is not closed by the step above (it closes visible panels only).
    if (below)
        for (const GUIPanel* panel : panels->allGuiPanels)
            if (panel->nameID == *below && !panel->isPanelVisible) {
                panels->ClosePopup(*below);
                break;
            }
    Refresh();
}

void GameMenuController::OpenSettings() {
    OpenOverPause(PanelNameID::Settings);
}

void GameMenuController::AskRestart() {
    if (OpenPanel() != PanelNameID::Pause) return;
    // A watched game is no game of the player's to lose; their own waiting in the save is.
    if (_watching)
        NewGameFromWatched([this] { Restart(); });
    else if (_game.Turns > 0)
        OpenOverPause(PanelNameID::ConfirmRestart);
    else
        Restart();
}

void GameMenuController::OpenHowToPlay() {
    OpenOverPause(PanelNameID::HowToPlay);
}

void GameMenuController::Back() {
    GUISystem* panels = Panels();
    const auto open = OpenPanel();
    if (!panels || !open) return;
    // No to an asking panel: what it asked about is dropped.
    if (*open == PanelNameID::ConfirmWatch || *open == PanelNameID::ConfirmNewGame)
        _confirmAction = nullptr;
    if (panels->panelHistory.size() >= 2) {
        panels->OpenLastPanel();
        // Going back opens the panel below; the one left is closed here.
        panels->ClosePopup(*open);
        Refresh();
        return;
    }
    if (*open == PanelNameID::GameoverLose)
        Continue();
    else
        Resume();
}

bool GameMenuController::AtPauseTop() const {
    const GUISystem* panels = Panels();
    return panels && OpenPanel() == PanelNameID::Pause && panels->panelHistory.size() < 2;
}

void GameMenuController::Quit() {
    SaveProgress();
    GetGameObject().GetEngine().RequestQuit();
}

std::string GameMenuController::ShareTextOfLastGame() const {
    std::string link;
    try {
        link = ShareLink::Url(Sharing::PageAddress(), _lastShared);
    } catch (const std::invalid_argument& e) {
        Log::Warning(std::string("share: no link for this game: ") + e.what());
    }
    if (_lastWasDaily) return ShareText::Daily(_lastDailyDate, _lastDailyScore, _lastMarks, link);
    return ShareText::FreePlay(_lastGame.Rows, _lastMarks, link);
}

void GameMenuController::Share() {
    if (OpenPanel() != PanelNameID::GameoverLose) return;
    const std::string text = ShareTextOfLastGame();
    const size_t cut = text.rfind('\n');
    _shareStatus = Sharing::Share(text, cut == std::string::npos ? "" : text.substr(cut + 1));
    Refresh();
}

void GameMenuController::ToggleSetting(PlayerSetting setting) {
    PlayerSettings& settings = PlayerSettings::Instance();
    settings.Toggle(setting);
    if (!ControlUsedEvent.Empty())
        ControlUsedEvent.Raise(settings.Get(setting) ? MenuControl::SwitchOn
                                                     : MenuControl::SwitchOff);
}

const std::vector<GameMenuController::Action>& GameMenuController::Actions() {
    static const std::vector<Action> actions = {
        {"Resume", &GameMenuController::Resume},
        {"Restart", &GameMenuController::Restart},
        {"Settings", &GameMenuController::OpenSettings},
        {"Quit", &GameMenuController::Quit},
        {"Back", &GameMenuController::Back},
        {"Continue", &GameMenuController::Continue},
        {"Pause", &GameMenuController::Pause},
        {"HowToPlay", &GameMenuController::OpenHowToPlay},
        {"AskRestart", &GameMenuController::AskRestart},
        {"Share", &GameMenuController::Share},
        {"Mode", &GameMenuController::SwitchMode},
        {"WatchPause", &GameMenuController::WatchPause},
        {"WatchSpeed1", &GameMenuController::WatchSpeed1},
        {"WatchSpeed2", &GameMenuController::WatchSpeed2},
        {"WatchSpeed4", &GameMenuController::WatchSpeed4},
        {"PlayBoard", &GameMenuController::PlayBoard},
        {"BackToMyGame", &GameMenuController::BackToMyGame},
        {"Confirm", &GameMenuController::Confirm},
    };
    return actions;
}

std::vector<std::string> GameMenuController::ActionNames() {
    std::vector<std::string> names;
    for (const Action& a : Actions()) names.push_back(a.Name);
    return names;
}

void GameMenuController::Act(const std::string& action) {
    if (!ControlUsedEvent.Empty()) ControlUsedEvent.Raise(MenuControl::Button);
    for (const Action& a : Actions())
        if (action == a.Name) {
            (this->*a.Run)();
            return;
        }
}

void GameMenuController::RaiseWatch(WatchControl control) {
    if (_watching && !WatchControlEvent.Empty()) WatchControlEvent.Raise(control);
}
void GameMenuController::WatchPause() {
    RaiseWatch(WatchControl::Pause);
}
void GameMenuController::WatchSpeed1() {
    RaiseWatch(WatchControl::Speed1);
}
void GameMenuController::WatchSpeed2() {
    RaiseWatch(WatchControl::Speed2);
}
void GameMenuController::WatchSpeed4() {
    RaiseWatch(WatchControl::Speed4);
}

void GameMenuController::LockDrawing() {
    // A watched replay's drawing comes from the recording; a panel over it must not cut it.
    if (_watching) return;
    GameManager* gm = GameManager::Instance();
    if (DrawingController* dc = gm ? gm->GetDrawingController() : nullptr) dc->InputLocked = true;
}

void GameMenuController::Update() {
    // While a board is rebuilt nobody plays: no pause, no save, no text to show.
    if (GameManager::Rebuilding()) return;
    Engine& engine = GetGameObject().GetEngine();
    const InputState& input = engine.Input();
    if ((input.FocusLost || !input.Focused) && !OpenPanel()) Pause();
    if (input.KeyPressed(Key::Escape) || input.KeyPressed(Key::Back)) {
        if (OpenPanel())
            Back();
        else
            Pause();
        // The key is answered here; the panel system must not take it a second time.
        InputState consumed = input;
        consumed.KeysPressed.erase(Key::Escape);
        consumed.KeysPressed.erase(Key::Back);
        engine.SetInput(consumed);
    }
    if (_watching && !OpenPanel()) {
        if (input.KeyPressed(Key::Space)) RaiseWatch(WatchControl::Pause);
        if (input.KeyPressed(Key::Digit1)) RaiseWatch(WatchControl::Speed1);
        if (input.KeyPressed(Key::Digit2)) RaiseWatch(WatchControl::Speed2);
        if (input.KeyPressed(Key::Digit4)) RaiseWatch(WatchControl::Speed4);
    }
    GameManager* gm = GameManager::Instance();
    if (gm && !_scoreFinal) _game.Score = gm->CurrentGame().Score;
    if (gm) _tutorialRunning = gm->IsTutorial();
    // Saved after every turn, so that a crash or a discarded page loses at most the turn played.
    const bool turnRunning = gm && gm->RunningTurns() > 0;
    if (_turnRunning && !turnRunning) SaveProgress();
    _turnRunning = turnRunning;
    if (DrawingController* dc = gm ? gm->GetDrawingController() : nullptr; dc && !_watching) {
        // Unlocked only once the pointer is up, so the press that closed a panel draws nothing.
        const bool open = OpenPanel().has_value();
        dc->InputLocked = open || (dc->InputLocked && engine.BoardInput().PointerHeld);
    }
    RetrySaves();
    Refresh();
}

void GameMenuController::RetrySaves() {
    if (_watching || Storage::SaveProblem().empty()) return;
    // While saving fails, try again now and then: what is kept in memory is written once there
    // is room again or the other copy of the game has closed.
    const double now = GetGameObject().GetEngine().Time().RealTime;
    if (now < _nextSaveRetry) return;
    _nextSaveRetry = now + kSaveRetrySeconds;
    if (_stats.Writable()) _stats.Save();
    PlayerSettings::Instance().SaveIfUnsaved();
}

const std::vector<GameMenuController::ShownValue>& GameMenuController::ShownValues() {
    static const std::vector<ShownValue> values = {
        {"Mission", &GameMenuController::WriteMission},
        {"GoalProgress", &GameMenuController::WriteGoalProgress},
        {"Progress", &GameMenuController::WriteProgress},
        {"Tutorial", &GameMenuController::WriteTutorial},
        {"Stats", &GameMenuController::WriteStats},
        {"Summary", &GameMenuController::WriteSummary},
        {"HowToPlay", &GameMenuController::WriteHowToPlay},
        {"Shared", &GameMenuController::WriteShared},
        {"Mode", &GameMenuController::WriteMode},
        {"ModeSwitch", &GameMenuController::WriteModeSwitch},
        {"SaveNotice", &GameMenuController::WriteSaveNotice},
        {"Notice", &GameMenuController::WriteNotice},
        {"Watch", &GameMenuController::WriteWatch},
        {"WatchPause", &GameMenuController::WriteWatchPause},
        {"WatchSpeed1", &GameMenuController::WriteWatchSpeed1},
        {"WatchSpeed2", &GameMenuController::WriteWatchSpeed2},
        {"WatchSpeed4", &GameMenuController::WriteWatchSpeed4},
    };
    return values;
}

std::vector<std::string> GameMenuController::ShownValueNames() {
    std::vector<std::string> names;
    for (const ShownValue& v : ShownValues()) names.push_back(v.Name);
    return names;
}

void GameMenuController::WriteMission(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->IsTutorial()) {
        w << "<b>Tutorial</b>";
        return;
    }
    const MissionController* mc = gm->MissionController();
    const Mission* mission = mc ? mc->CurrentMission() : nullptr;
    if (!mission) {
        if (mc && mc->MissionsCompleted() > 0) w << "<b>Mission complete!</b>";
        return;
    }
    w << "<b>Goal: " << mission->Text << "</b>   Score " << _game.Score;
}

void GameMenuController::WriteGoalProgress(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    if (!gm || gm->IsTutorial()) return;
    const MissionController* mc = gm->MissionController();
    const Mission* mission = mc ? mc->CurrentMission() : nullptr;
    if (!mission) return;
    int blocks = 0;
    if (mission->Type == Mission::MissionType::ClearLevel)
        for (int x = 0; x < gm->GridObjects.Width(); ++x)
            for (int y = 0; y < gm->GridObjects.Height(); ++y)
                blocks += gm->GridObjects.IsOccupied(x, y);
    mission->WriteProgress(w, blocks);
    if (const std::optional<int> left = mc->TurnsLeft())
        w << "   " << *left << (*left == 1 ? " turn left" : " turns left");
}

void GameMenuController::WriteProgress(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    const int missions = (mc ? mc->MissionsCompleted() : 0) - _missionsAtStart;
    w << "Missions " << missions << "   Rows " << _game.Rows;
}

void GameMenuController::WriteTutorial(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !gm->IsTutorial() || TutorialSteps.empty()) return;
    w << TutorialSteps[std::min(size_t(_game.Turns), TutorialSteps.size() - 1)];
}

void GameMenuController::WriteStats(TextWriter& w) const {
    w << "Games played: " << _stats.GamesPlayed
      << "\nBest missions in a game: " << _stats.BestMissions
      << "\nRows cleared: " << _stats.TotalRows
      << "\nBest combo: " << std::max(_stats.BestCombo, _game.BestCombo) << " rows\nTime played: ";
    WriteDuration(w, _stats.TimePlayed);
    if (!_stats.Daily.empty())
        w << "\nDaily streak: " << _stats.DailyStreak(CalendarDate::TodayUtc()) << "  (best "
          << _stats.BestDailyStreak() << ")";
}

void GameMenuController::WriteSummary(TextWriter& w) const {
    if (_lastWasDaily) {
        WriteDailySummary(w);
        return;
    }
    const GameResult& g = _lastGame;
    const GameStats& s = _stats;
    // A watched game is someone's recorded game: the player's own bests are no measure of it.
    const bool bests = !_watching;
    auto best = [&](TextWriter& out, int value) -> TextWriter& {
        if (bests)
            out << "</b>  (best " << value << ")";
        else
            out << "</b>";
        return out;
    };
    w << "Score: <b>" << g.Score;
    best(w, std::max(s.BestScore, g.Score)) << "\n";
    // Why the game ended, under its score: the player wants to know what to avoid.
    if (!_lastLossReason.empty()) w << "<b>Lost: " << _lastLossReason << "</b>\n";
    w << "Missions completed: <b>" << g.Missions;
    best(w, s.BestMissions) << "\nRows cleared: <b>" << g.Rows;
    best(w, s.BestRows) << "\nCombos: <b>" << g.Combos;
    best(w, s.BestCombos) << "\nTurns without a loss: <b>" << g.Turns;
    best(w, s.BestTurns) << "\nTime played: <b>";
    WriteDuration(w, g.Seconds);
    w << "</b>";
    if (!bests) return;
    w << "  (best ";
    WriteDuration(w, s.BestSeconds);
    w << ")";
}

void GameMenuController::WriteHowToPlay(TextWriter& w) const {
    for (size_t i = 0; i < HowToPlay.size(); ++i) w << (i ? "\n\n" : "") << HowToPlay[i];
}

void GameMenuController::WriteShared(TextWriter& w) const {
    // After a daily game the summary shows the text it shares, its link left out.
    w << _lastDailyText << (_lastDailyText.empty() || _shareStatus.empty() ? "" : "\n")
      << _shareStatus;
}

void GameMenuController::WriteMode(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !gm->Mode().IsDaily()) return;
    w << "Daily " << _dailyDay << "  ";
    // An ended daily board stays as it finished; the pause offers free play or another try.
    if (gm->GameOver()) {
        w << "over: pause to play on";
        return;
    }
    const int left = std::max(0, gm->Configuration->Rules.Daily.Turns - gm->CurrentGame().Turns);
    w << left << (left == 1 ? " turn left" : " turns left");
}

void GameMenuController::WriteModeSwitch(TextWriter& w) const {
    const GameManager* gm = GameManager::Instance();
    w << (gm && gm->Mode().IsDaily() ? "Free play" : "Daily board");
}

void GameMenuController::WriteDailySummary(TextWriter& w) const {
    const DailyDay* day = _stats.DailyOf(_lastDailyDate);
    const CalendarDate& d = _lastDailyDate;
    w << "<b>Daily board " << d.Year << (d.Month < 10 ? "-0" : "-") << d.Month
      << (d.Day < 10 ? "-0" : "-") << d.Day << "</b>\nScore: <b>" << _lastDailyScore << "</b>";
    if (_watching)
        w << "  (a replay)";
    else if (_lastDailyCounted)
        w << "  (the day's game)";
    else if (day)
        w << "  (practice: the day counts " << day->Score << ")";
    else
        w << "  (practice)";
    // The player's own day and streak belong beside their own games, not beside a watched one.
    if (!_watching) {
        if (day) w << "\nBest this day: " << day->Best;
        w << "\nDays in a row: " << _stats.DailyStreak(CalendarDate::TodayUtc()) << "  (best "
          << _stats.BestDailyStreak() << ")";
    }
    w << "\nRows cleared: <b>" << _lastGame.Rows << "</b>   Turns: <b>" << _lastGame.Turns
      << "</b>";
}

void GameMenuController::WriteNotice(TextWriter& w) const {
    w << s_notice;
}

void GameMenuController::WriteWatch(TextWriter& w) const {
    w << WatchStatus;
}

void GameMenuController::WriteWatchPause(TextWriter& w) const {
    w << (WatchPaused ? "<b>▶</b>" : "<b>II</b>");
}

namespace {
void WriteSpeed(TextWriter& w, int speed, int current) {
    if (speed == current)
        w << "<b>" << speed << "x</b>";
    else
        w << speed << "x";
}
}  // namespace

void GameMenuController::WriteWatchSpeed1(TextWriter& w) const {
    WriteSpeed(w, 1, WatchSpeed);
}
void GameMenuController::WriteWatchSpeed2(TextWriter& w) const {
    WriteSpeed(w, 2, WatchSpeed);
}
void GameMenuController::WriteWatchSpeed4(TextWriter& w) const {
    WriteSpeed(w, 4, WatchSpeed);
}

void GameMenuController::WriteSaveNotice(TextWriter& w) const {
    // A watched replay saves nothing, so nothing can fail to be saved.
    if (_watching) return;
    if (const std::string& problem = Storage::SaveProblem(); !problem.empty())
        w << "progress can't be saved: " << problem;
}

std::string GameMenuController::ValueText(const std::string& value) const {
    std::string text;
    TextWriter w(text);
    for (const ShownValue& v : ShownValues())
        if (value == v.Name) (this->*v.Write)(w);
    return text;
}

void GameMenuController::Refresh() {
    if (!s_notice.empty()) {
        const double now = GetGameObject().GetEngine().Time().RealTime;
        if (s_noticeUntil < 0) s_noticeUntil = now + s_noticeSeconds;
        if (now >= s_noticeUntil) s_notice.clear();
    }
    // Each text is fingerprinted every frame (no string is built) and written out only when
    // its fingerprint changed: the label then lays out again.
    for (ValueLabel& v : Values) {
        Label* label = v.Target.Get();
        if (!label || !v.Write) continue;
        TextWriter fingerprint;
        (this->*v.Write)(fingerprint);
        if (v.Written && fingerprint.Hash() == v.Hash) continue;
        std::string text;
        TextWriter w(text);
        (this->*v.Write)(w);
        label->Text = std::move(text);
        v.Hash = fingerprint.Hash();
        v.Written = true;
    }
    const PlayerSettings& settings = PlayerSettings::Instance();
    for (SwitchView& s : Switches) {
        const bool on = settings.Get(s.Setting);
        const char* state = on ? "<b>ON</b>" : "<b>OFF</b>";
        if (Label* label = s.State.Get(); label && label->Text != state) label->Text = state;
        if (UiImage* knob = s.Knob.Get()) knob->Color = on ? SwitchOnColor : SwitchOffColor;
    }
    const GameManager* gm = GameManager::Instance();
    if (GameObject* cells = TutorialCells.Get()) {
        const bool lit = gm && gm->IsTutorial() && !OpenPanel();
        if (cells->ActiveSelf() != lit) cells->SetActive(lit);
    }
}

}  // namespace upshot
