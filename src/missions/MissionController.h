#pragma once
/// The endless mission sequence: generates missions in their cycle, counts the game's events
/// toward the current one, completes it with the win popup and starts the next.

#include <memory>

#include "missions/Mission.h"
#include "platform/Coroutine.h"

namespace upshot {

class GameManager;

class MissionController {
public:
    /// Subscribes to the game manager's events and draws the first mission type.
    explicit MissionController(GameManager& gameManager);
    ~MissionController();
    MissionController(const MissionController&) = delete;
    MissionController& operator=(const MissionController&) = delete;

    /// The mission in progress, or null (before the first, during the tutorial). The next
    /// mission is drawn and counts from the moment the last one is completed; its popup follows
    /// the win popup.
    Mission* CurrentMission() const { return _currentMission.get(); }
    int MissionsCompleted() const { return _missionsCompleted; }
    int MissionTypeCounter() const { return _missionTypeCounter; }

    /// Generates the next mission and starts it (fire and forget).
    Task StartNextMission();
    /// Generates the next mission and makes it current at once (its events count from now),
    /// waits for `popup`, then shows the mission's popup if it is still the current one.
    Task StartNextMissionAfter(Task popup);

private:
    Task StartMission(std::shared_ptr<Mission> mission);
    std::shared_ptr<Mission> GetNextMission();
    std::shared_ptr<Mission> GenerateMission(Mission::MissionType missionType);
    void OnComboEvent(int combo);
    void OnClearedLineEvent(int height);
    void OnClearedAllCubesEvent();
    Task CompleteMission(std::shared_ptr<Mission> mission);

    std::shared_ptr<Mission> _currentMission;
    int _missionTypeCounter = 0;
    int _missionsCompleted = 0;
    GameManager& _gameManager;
};

}  // namespace upshot
