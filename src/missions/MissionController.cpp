#include "missions/MissionController.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "ui/UiController.h"

namespace upshot {

MissionController::MissionController(GameManager& gameManager) : _gameManager(gameManager) {
    _gameManager.OnComboEvent.Add(this, &MissionController::OnComboEvent);
    _gameManager.OnClearedLineEvent.Add(this, &MissionController::OnClearedLineEvent);
    _gameManager.OnClearedAllCubesEvent.Add(this, &MissionController::OnClearedAllCubesEvent);
    _gameManager.TurnTakenEvent.Add(this, &MissionController::OnTurnTaken);
    _gameManager.TurnEndedEvent.Add(this, &MissionController::OnTurnEnded);
    _missionTypeCounter = Random::Range(0, 3);
}

MissionController::~MissionController() {
    _gameManager.OnComboEvent.Remove(this, &MissionController::OnComboEvent);
    _gameManager.OnClearedLineEvent.Remove(this, &MissionController::OnClearedLineEvent);
    _gameManager.OnClearedAllCubesEvent.Remove(this, &MissionController::OnClearedAllCubesEvent);
    _gameManager.TurnTakenEvent.Remove(this, &MissionController::OnTurnTaken);
    _gameManager.TurnEndedEvent.Remove(this, &MissionController::OnTurnEnded);
}

int MissionController::TurnLimit() const {
    return _gameManager.Configuration ? _gameManager.Configuration->Rules.Missions.TurnLimit : 0;
}

std::optional<int> MissionController::TurnsLeft() const {
    const int limit = TurnLimit();
    if (!_currentMission || limit <= 0) return std::nullopt;
    return std::max(0, limit - _currentMission->TurnsTaken);
}

std::shared_ptr<Mission> MissionController::GetNextMission() {
    const int type = _missionTypeCounter;
    _missionTypeCounter = (type + 1) % 3;
    return GenerateMission(Mission::MissionType(type));
}

std::shared_ptr<Mission> MissionController::GenerateMission(Mission::MissionType missionType) {
    auto mission = std::make_shared<Mission>();
    mission->Type = missionType;
    switch (missionType) {
        case Mission::MissionType::CompleteCombo:
            mission->Argument = Random::Range(2, 4);
            break;
        case Mission::MissionType::ClearLines:
            mission->Argument = Random::Range(3, 8);
            break;
        case Mission::MissionType::ClearLevel:
            break;
    }
    mission->Target = mission->Argument;
    mission->UpdateText();
    return mission;
}

Task MissionController::StartNextMission() {
    auto mission = GetNextMission();
    co_await StartMission(mission);
}

Task MissionController::StartNextMissionAfter(Task popup) {
    auto mission = GetNextMission();
    _currentMission = mission;
    co_await popup;
    if (_currentMission == mission) co_await StartMission(mission);
}

Task MissionController::StartMission(std::shared_ptr<Mission> mission) {
    _currentMission = mission;
    if (auto* ui = _gameManager.UiController.Get()) ui->ShowMissionPopup(mission.get());
    // A watched replay is not the player's game, and a rebuilt game's missions were reported
    // when they were played: the publisher hears of neither.
    if (!_gameManager.Watched() && !GameManager::Rebuilding()) Analytics::ReportGameStart();
    co_return;
}

void MissionController::OnClearedLineEvent(int /*height*/) {
    ++_rowsThisTurn;
    if (_currentMission && _currentMission->Type == Mission::MissionType::CompleteCombo)
        _currentMission->BestAtOnce = std::max(_currentMission->BestAtOnce, _rowsThisTurn);
    if (!_currentMission || _currentMission->Type != Mission::MissionType::ClearLines) return;
    _currentMission->Argument -= 1;
    if (_currentMission->Argument <= 0) {
        CompleteMission(_currentMission);
        return;
    }
    _currentMission->UpdateText();
    if (auto* ui = _gameManager.UiController.Get())
        if (Label* label = ui->MissionText.Get()) label->Text = _currentMission->Text;
}

void MissionController::OnComboEvent(int combo) {
    if (!_currentMission || _currentMission->Type != Mission::MissionType::CompleteCombo) return;
    if (_currentMission->Argument <= combo) CompleteMission(_currentMission);
}

void MissionController::OnClearedAllCubesEvent() {
    if (!_currentMission || _currentMission->Type != Mission::MissionType::ClearLevel) return;
    // The wipe of a lost game empties the board too; losing is not clearing the level.
    if (_gameManager.BoardWipedByLoss()) return;
    CompleteMission(_currentMission);
}

void MissionController::OnTurnTaken(const std::vector<Int2>& /*points*/) {
    _rowsThisTurn = 0;
    if (_currentMission) _currentMission->TurnsTaken += 1;
}

void MissionController::OnTurnEnded(bool lost) {
    const int limit = TurnLimit();
    // A mission that began during this turn has taken none of its turns yet. After a lost turn
    // the lose popup follows at once and ends on the current goal: no popup of its own, whose
    // chime would sound over the loss.
    if (limit > 0 && _currentMission && _currentMission->TurnsTaken >= limit)
        ExpireMission(_currentMission, !lost);
}

void MissionController::ExpireMission(std::shared_ptr<Mission> mission, bool notice) {
    if (!GameManager::Rebuilding()) Log::Info("mission expired (" + mission->Text + ")");
    _missionsExpired += 1;
    // Not done, so neither counted nor reported as finished; the cycle goes on as after a
    // completion, and the popup says why the goal changed.
    auto next = GetNextMission();
    _currentMission = next;
    if (auto* ui = _gameManager.UiController.Get(); ui && notice)
        ui->ShowMissionExpiredPopup(next.get());
    if (!_gameManager.Watched() && !GameManager::Rebuilding()) Analytics::ReportGameStart();
}

Task MissionController::CompleteMission(std::shared_ptr<Mission> mission) {
    if (!GameManager::Rebuilding()) Log::Info("mission completed (" + mission->Text + ")");
    _currentMission = nullptr;
    _missionsCompleted += 1;
    _gameManager.CountMission();
    if (!_gameManager.Watched() && !GameManager::Rebuilding())
        Analytics::ReportGameFinish(float(_missionsCompleted));
    // The next mission is drawn now, inside the turn that completed this one, and counts at
    // once: a player who draws during the win popup plays the same game as one who waits.
    UiController* ui = _gameManager.UiController.Get();
    co_await StartNextMissionAfter(ui ? ui->ShowWinPopup(mission.get()) : Task());
}

}  // namespace upshot
