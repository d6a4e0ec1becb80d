#include "ui/GameMenuController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Engine.h"

namespace upshot {

namespace {

enum Tag { kLineTag = 1, kComboTag, kDrawnTag, kLostTag };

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
    Refresh();
}

void GameMenuController::OnDestroy() {
    CheckpointTime();
    _stats.Save();
    Unfollow();
    // The pause belongs to this scene; the next one starts with time running.
    if (_paused) GetGameObject().GetEngine().SetTimeScale(1);
}

void GameMenuController::Follow(GameManager& gm) {
    _followed = gm.GetGameObject().Id();
    gm.OnClearedLineEvent.Add(this, kLineTag, [this](int) {
        ++_game.Rows;
        _game.BestCombo = std::max(_game.BestCombo, ++_turnRows);
    });
    gm.OnComboEvent.Add(this, kComboTag, [this](int) { ++_game.Combos; });
    gm.DrawnFigureEvent.Add(this, kDrawnTag, [this]() {
        ++_game.Turns;
        _turnRows = 0;
    });
    gm.OnGameLostEvent.Add(this, kLostTag, [this]() { OnGameLost(); });
}

void GameMenuController::Unfollow() {
    GameObject* go = ResolveObject(_followed);
    GameManager* gm = go ? go->GetComponent<GameManager>() : nullptr;
    if (gm) {
        gm->OnClearedLineEvent.Remove(this, kLineTag);
        gm->OnComboEvent.Remove(this, kComboTag);
        gm->DrawnFigureEvent.Remove(this, kDrawnTag);
        gm->OnGameLostEvent.Remove(this, kLostTag);
    }
    _followed = ObjectId();
}

void GameMenuController::StartGameRecord() {
    _game = GameResult();
    _turnRows = 0;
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

GameResult GameMenuController::FinishGame() {
    CheckpointTime();
    const GameManager* gm = GameManager::Instance();
    const MissionController* mc = gm ? gm->MissionController() : nullptr;
    _game.Missions = (mc ? mc->MissionsCompleted() : 0) - _missionsAtStart;
    GameResult finished = _game;
    _stats.AddGame(finished);
    _stats.Save();
    StartGameRecord();
    return finished;
}

void GameMenuController::OnGameLost() {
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
    CheckpointTime();
    _stats.Save();
    _paused = true;
    GetGameObject().GetEngine().SetTimeScale(0);
    panels->OpenPanel(PanelNameID::Pause, true, true);
    LockDrawing();
    Refresh();
}

void GameMenuController::ClosePanels() {
    GUISystem* panels = Panels();
    if (!panels) return;
    for (PanelNameID id : {PanelNameID::Pause, PanelNameID::Settings, PanelNameID::GameoverLose})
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
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // A restarted game counts as played once the player has drawn in it.
    if (_game.Turns > 0)
        FinishGame();
    else {
        CheckpointTime();
        _stats.Save();
    }
    ClosePanels();
    _paused = false;
    GetGameObject().GetEngine().SetTimeScale(1);
    gm->Restart();
}

void GameMenuController::OpenSettings() {
    GUISystem* panels = Panels();
    if (!panels || OpenPanel() != PanelNameID::Pause) return;
    panels->OpenPanel(PanelNameID::Settings, true, true);
    // A pause still fading in is not closed by the step above (it closes visible panels only).
    for (const GUIPanel* panel : panels->allGuiPanels)
        if (panel->nameID == PanelNameID::Pause && !panel->isPanelVisible) {
            panels->ClosePopup(PanelNameID::Pause);
            break;
        }
    Refresh();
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

bool GameMenuController::AtPauseTop() const {
    const GUISystem* panels = Panels();
    return panels && OpenPanel() == PanelNameID::Pause && panels->panelHistory.size() < 2;
}

void GameMenuController::Quit() {
    CheckpointTime();
    _stats.Save();
    GetGameObject().GetEngine().RequestQuit();
}

void GameMenuController::Act(const std::string& action) {
    if (action == "Resume") Resume();
    if (action == "Restart") Restart();
    if (action == "Settings") OpenSettings();
    if (action == "Quit") Quit();
    if (action == "Back") Back();
    if (action == "Continue") Continue();
    if (action == "Pause") Pause();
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
    if (DrawingController* dc = gm ? gm->GetDrawingController() : nullptr) {
        // Unlocked only once the pointer is up, so the press that closed a panel draws nothing.
        const bool open = OpenPanel().has_value();
        dc->InputLocked = open || (dc->InputLocked && input.PointerHeld);
    }
    if (ShownState() != _shown) Refresh();
}

std::array<double, 32> GameMenuController::ShownState() const {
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
            double(Switches.size())};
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
           "\nRows cleared: " + std::to_string(_stats.TotalRows + _game.Rows) +
           "\nBest combo: " + std::to_string(std::max(_stats.BestCombo, _game.BestCombo)) +
           " rows\nTime played: " + Duration(_stats.TimePlayed);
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
    if (value == "Summary") return SummaryText(_lastGame);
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
