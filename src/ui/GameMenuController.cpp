#include "ui/GameMenuController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "game/GameInProgress.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Sharing.h"

namespace upshot {

namespace {

enum Tag { kLineTag = 1, kComboTag, kDrawnTag, kLostTag, kTurnTag, kEndedTag };

std::string Duration(double seconds) {
    const long total = long(std::floor(std::max(0.0, seconds)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

GUISystem* Panels() {
    return GUISystem::instance();
}

}  // namespace

void GameMenuController::Start() {
    _stats = GameStats::Load();
    _timeCheckpoint = GetGameObject().GetEngine().Time().GameTime;
    if (GameManager* gm = GameManager::Instance()) Follow(*gm);
    StartGameRecord();
    // A game left by a quit or a crash goes on: its record continues (its rows and time are in
    // the stats already), and it counts as played once, when it ends.
    if (const auto left = GameInProgress::Load()) {
        _missionsAtStart -= left->Result.Missions;
        _game = left->Result;
    }
    Refresh();
}

void GameMenuController::OnDestroy() {
    SaveProgress();
    Unfollow();
    // The pause belongs to this scene; the next one starts with time running.
    if (_paused) GetGameObject().GetEngine().SetTimeScale(1);
}

void GameMenuController::Follow(GameManager& gm) {
    _followed = gm.GetGameObject().Id();
    _scene = SharedGame();
    _scene.Daily = gm.Mode().IsDaily();
    _scene.Date = gm.Mode().Date;
    _scene.Seed = gm.Mode().Seed;
    _scene.GridWidth = std::clamp(gm.Configuration->GridSize.x, 1, 255);
    gm.OnClearedLineEvent.Add(this, kLineTag, [this](int) {
        ++_game.Rows;
        _stats.AddRows(1);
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
    gm.OnGameEndedEvent.Add(this, kEndedTag, [this]() { OnGameEnded(); });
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
    }
    _followed = ObjectId();
}

void GameMenuController::StartGameRecord() {
    _game = GameResult();
    _turnRows = 0;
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
    _game.Missions = (mc ? mc->MissionsCompleted() : 0) - _missionsAtStart;
}

void GameMenuController::SaveProgress() {
    CheckpointTime();
    CountMissions();
    // The game first: a stop between the two writes then leaves a game that has counted no
    // more than the stats hold.
    if (_game.Turns > 0)
        GameInProgress{_game}.Save();
    else
        GameInProgress::Clear();
    _stats.Save();
}

GameResult GameMenuController::FinishGame() {
    CheckpointTime();
    CountMissions();
    GameResult finished = _game;
    _lastShared = _scene;
    _lastMarks = _marks;
    _shareStatus.clear();
    _stats.CountFinishedGame(finished);
    GameInProgress::Clear();
    _stats.Save();
    StartGameRecord();
    return finished;
}

void GameMenuController::OnGameEnded() {
    const GameManager* gm = GameManager::Instance();
    if (!gm) return;
    _lastWasDaily = gm->Mode().IsDaily();
    if (_lastWasDaily) {
        _lastDailyDate = gm->Mode().Date;
        _lastDailyScore = gm->LastGame().Score;
        // A day's board counts on its day (or just after midnight, for a game begun the day
        // before); a past day's board played again is practice.
        const int64_t day = _lastDailyDate.DaysSinceEpoch();
        const int64_t today = CalendarDate::TodayUtc().DaysSinceEpoch();
        const bool current = day >= today - 1 && day <= today;
        _lastDailyCounted = current && _stats.AddDailyGame(_lastDailyDate, _lastDailyScore) ==
                                           DailyOutcome::Counted;
        _stats.Save();
    }
    if (!gm->LastGame().Lost) ShowSummary();
}

void GameMenuController::OnGameLost() {
    if (!_marks.empty()) _marks.back() = TurnMark::Loss;
    ShowSummary();
}

void GameMenuController::ShowSummary() {
    _lastGame = FinishGame();
    GUISystem* panels = Panels();
    if (!panels) return;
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
                           PanelNameID::HowToPlay})
        panels->ClosePopup(id);
    panels->panelHistory.clear();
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
    if (dc && !GetGameObject().GetEngine().Input().PointerHeld) dc->InputLocked = false;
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
    if (gm->Mode().IsDaily())
        RestartInto(std::nullopt);
    else
        RestartInto(GameMode::Daily(CalendarDate::TodayUtc()));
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
    GUISystem* panels = Panels();
    if (!panels || OpenPanel() != PanelNameID::Pause) return;
    panels->OpenPanel(id, true, true);
    // A pause still fading in is not closed by the step above (it closes visible panels only).
    for (const GUIPanel* panel : panels->allGuiPanels)
        if (panel->nameID == PanelNameID::Pause && !panel->isPanelVisible) {
            panels->ClosePopup(PanelNameID::Pause);
            break;
        }
    Refresh();
}

void GameMenuController::OpenSettings() {
    OpenOverPause(PanelNameID::Settings);
}

void GameMenuController::OpenHowToPlay() {
    OpenOverPause(PanelNameID::HowToPlay);
}

void GameMenuController::Back() {
    GUISystem* panels = Panels();
    const auto open = OpenPanel();
    if (!panels || !open) return;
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
        {"Share", &GameMenuController::Share},
        {"Mode", &GameMenuController::SwitchMode},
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

void GameMenuController::LockDrawing() {
    GameManager* gm = GameManager::Instance();
    if (DrawingController* dc = gm ? gm->GetDrawingController() : nullptr) dc->InputLocked = true;
}

void GameMenuController::Update() {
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
    GameManager* gm = GameManager::Instance();
    // Saved after every turn, so that a crash or a discarded page loses at most the turn played.
    const bool turnRunning = gm && gm->RunningTurns() > 0;
    if (_turnRunning && !turnRunning) SaveProgress();
    _turnRunning = turnRunning;
    if (DrawingController* dc = gm ? gm->GetDrawingController() : nullptr) {
        // Unlocked only once the pointer is up, so the press that closed a panel draws nothing.
        const bool open = OpenPanel().has_value();
        dc->InputLocked = open || (dc->InputLocked && input.PointerHeld);
    }
    if (ShownState() != _shown) Refresh();
}

std::array<double, 36> GameMenuController::ShownState() const {
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    const Mission* mission = mc ? mc->CurrentMission() : nullptr;
    const PlayerSettings& settings = PlayerSettings::Instance();
    const auto panel = OpenPanel();
    const GameResult& g = _game;
    const GameResult& l = _lastGame;
    const GameStats& s = _stats;
    return {double(reinterpret_cast<uintptr_t>(gm)),
            gm && gm->IsTutorial() ? 1.0 : 0.0,
            double(reinterpret_cast<uintptr_t>(mission)),
            mission ? double(mission->Type) : -1,
            mission ? double(mission->Argument) : 0,
            mc ? double(mc->MissionsCompleted()) : 0,
            double(_missionsAtStart),
            panel ? double(int(*panel)) : -1,
            double(settings.Music()),
            double(settings.SoundEffects()),
            double(settings.Vibration()),
            double(settings.ColourBlindSymbols()),
            double(settings.ReducedMotion()),
            double(g.Rows),
            double(g.Turns),
            double(g.BestCombo),
            double(l.Missions),
            double(l.Rows),
            double(l.Combos),
            double(l.Turns),
            l.Seconds,
            double(s.GamesPlayed),
            double(s.BestMissions),
            double(s.TotalRows),
            double(s.BestCombo),
            s.TimePlayed,
            double(s.BestRows),
            double(s.BestCombos),
            double(s.BestTurns),
            s.BestSeconds,
            double(Values.size()),
            double(Switches.size()),
            gm ? double(gm->CurrentGame().Turns) : 0,
            gm && gm->GameOver() ? 1.0 : 0.0,
            gm && gm->Mode().IsDaily() ? 1.0 : 0.0,
            double(_stats.Daily.size()) + (_lastWasDaily ? 0.5 : 0)};
}

std::string GameMenuController::MissionText() const {
    const GameManager* gm = GameManager::Instance();
    if (!gm) return "";
    if (gm->IsTutorial()) return "<b>Tutorial</b>";
    const MissionController* mc = gm->MissionController();
    const Mission* mission = mc ? mc->CurrentMission() : nullptr;
    if (!mission) return mc && mc->MissionsCompleted() > 0 ? "<b>Mission complete!</b>" : "";
    return "<b>Goal: " + mission->Text + "</b>";
}

std::string GameMenuController::TutorialText() const {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !gm->IsTutorial() || TutorialSteps.empty()) return "";
    const size_t step = std::min(size_t(_game.Turns), TutorialSteps.size() - 1);
    return TutorialSteps[step];
}

std::string GameMenuController::StatsText() const {
    return "Games played: " + std::to_string(_stats.GamesPlayed) +
           "\nBest missions in a game: " + std::to_string(_stats.BestMissions) +
           "\nRows cleared: " + std::to_string(_stats.TotalRows) +
           "\nBest combo: " + std::to_string(std::max(_stats.BestCombo, _game.BestCombo)) +
           " rows\nTime played: " + Duration(_stats.TimePlayed) +
           (_stats.Daily.empty()
                ? std::string()
                : "\nDaily boards in a row: " +
                      std::to_string(_stats.DailyStreak(CalendarDate::TodayUtc())) + "  (best " +
                      std::to_string(_stats.BestDailyStreak()) + ")");
}

std::string GameMenuController::SummaryText(const GameResult& g) const {
    const GameStats& s = _stats;
    return "Missions completed: <b>" + std::to_string(g.Missions) + "</b>  (best " +
           std::to_string(s.BestMissions) + ")\nRows cleared: <b>" + std::to_string(g.Rows) +
           "</b>  (best " + std::to_string(s.BestRows) + ")\nCombos: <b>" +
           std::to_string(g.Combos) + "</b>  (best " + std::to_string(s.BestCombos) +
           ")\nTurns without a loss: <b>" + std::to_string(g.Turns) + "</b>  (best " +
           std::to_string(s.BestTurns) + ")\nTime played: <b>" + Duration(g.Seconds) +
           "</b>  (best " + Duration(s.BestSeconds) + ")";
}

std::string GameMenuController::ModeText() const {
    const GameManager* gm = GameManager::Instance();
    if (!gm || !gm->Mode().IsDaily()) return "";
    const int left = std::max(0, gm->Configuration->Rules.Daily.Turns - gm->CurrentGame().Turns);
    // An ended daily board stays as it finished; the pause offers free play or another try.
    if (gm->GameOver()) return "Daily " + gm->Mode().Date.ToString() + "  over: pause to play on";
    return "Daily " + gm->Mode().Date.ToString() + "  " + std::to_string(left) +
           (left == 1 ? " turn left" : " turns left");
}

std::string GameMenuController::DailySummaryText() const {
    const DailyDay* day = _stats.DailyOf(_lastDailyDate);
    std::string text = "<b>Daily board " + _lastDailyDate.ToString() + "</b>\nScore: <b>" +
                       std::to_string(_lastDailyScore) + "</b>";
    if (_lastDailyCounted)
        text += "  (the day's game)";
    else
        text += "  (practice" +
                (day && day->Games > 0 && day->Score > 0
                     ? ": the day counts " + std::to_string(day->Score)
                     : std::string()) +
                ")";
    if (day) text += "\nBest this day: " + std::to_string(day->Best);
    const int streak = _stats.DailyStreak(CalendarDate::TodayUtc());
    text += "\nDays in a row: " + std::to_string(streak) + "  (best " +
            std::to_string(_stats.BestDailyStreak()) + ")";
    text += "\nRows cleared: <b>" + std::to_string(_lastGame.Rows) + "</b>   Turns: <b>" +
            std::to_string(_lastGame.Turns) + "</b>";
    return text;
}

std::string GameMenuController::ValueText(const std::string& value) const {
    if (value == "Mission") return MissionText();
    if (value == "Progress") {
        const GameManager* gm = GameManager::Instance();
        const MissionController* mc = gm ? gm->MissionController() : nullptr;
        const int missions = (mc ? mc->MissionsCompleted() : 0) - _missionsAtStart;
        return "Missions " + std::to_string(missions) + "   Rows " + std::to_string(_game.Rows);
    }
    if (value == "Tutorial") return TutorialText();
    if (value == "Stats") return StatsText();
    if (value == "Summary") return _lastWasDaily ? DailySummaryText() : SummaryText(_lastGame);
    if (value == "Shared") {
        if (!_lastWasDaily) return _shareStatus;
        std::string text = ShareText::Daily(_lastDailyDate, _lastDailyScore, _lastMarks, "");
        return _shareStatus.empty() ? text : text + "\n" + _shareStatus;
    }
    if (value == "Mode") return ModeText();
    if (value == "ModeSwitch") {
        const GameManager* gm = GameManager::Instance();
        return gm && gm->Mode().IsDaily() ? "Free play" : "Daily board";
    }
    if (value == "HowToPlay") {
        std::string text;
        for (const std::string& hint : HowToPlay) text += (text.empty() ? "" : "\n\n") + hint;
        return text;
    }
    return "";
}

void GameMenuController::Refresh() {
    _shown = ShownState();
    for (ValueLabel& v : Values)
        if (Label* label = v.Target.Get()) label->Text = ValueText(v.Value);
    const PlayerSettings& settings = PlayerSettings::Instance();
    for (SwitchView& s : Switches) {
        const bool on = settings.Get(s.Setting);
        if (Label* state = s.State.Get()) state->Text = on ? "<b>ON</b>" : "<b>OFF</b>";
        if (UiImage* knob = s.Knob.Get()) knob->Color = on ? SwitchOnColor : SwitchOffColor;
    }
    const GameManager* gm = GameManager::Instance();
    if (GameObject* cells = TutorialCells.Get())
        cells->SetActive(gm && gm->IsTutorial() && !OpenPanel());
}

}  // namespace upshot
