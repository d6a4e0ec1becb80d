#pragma once
/// The endless mission sequence: generates missions in their cycle, counts the game's events
/// toward the current one, completes it with the win popup and starts the next. With a turn
/// limit in the rules, a mission not done in that many turns gives way to the next one.

#include <memory>
#include <optional>
#include <vector>

#include "missions/Mission.h"
#include "platform/Coroutine.h"
#include "platform/Math.h"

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
    /// Missions that gave way, not done, when their turns ran out.
    int MissionsExpired() const { return _missionsExpired; }
    int MissionTypeCounter() const { return _missionTypeCounter; }
    /// Turns a mission has (0: no limit), from the game's rules.
    int TurnLimit() const;
    /// Turns the current mission has left, the running turn counted as taken; nullopt without
    /// a current mission or a limit.
    std::optional<int> TurnsLeft() const;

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
    void OnTurnTaken(const std::vector<Int2>& points);
    void OnTurnEnded(bool lost);
    Task CompleteMission(std::shared_ptr<Mission> mission);
    /// The current mission's turns have run out: the next one takes its place, not done, with
    /// a popup that says so when `notice` (otherwise the lose popup shows the new goal).
    void ExpireMission(std::shared_ptr<Mission> mission, bool notice);

    std::shared_ptr<Mission> _currentMission;
    int _missionTypeCounter = 0;
    int _missionsCompleted = 0;
    int _missionsExpired = 0;
    int _rowsThisTurn = 0;  // rows cleared so far in the running turn
    GameManager& _gameManager;
};

}  // namespace upshot
