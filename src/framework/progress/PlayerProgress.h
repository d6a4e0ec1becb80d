#pragma once
/// The player's long-term progress (level, coins, sound switches, tutorial state, time of the
/// last quit), saved as one record by PlayerProgressHelper.

#include <chrono>
#include <cstdint>
#include <string>

namespace upshot {

class PlayerProgress {
public:
    /// A calendar time with microsecond resolution.
    using DateTime = std::chrono::sys_time<std::chrono::microseconds>;
    /// 0001-01-01 00:00:00, the origin of appQuitTime.
    static DateTime MinDateTime();
    /// "YYYY-MM-DD hh:mm:ss" (seconds truncated).
    static std::string FormatDateTime(DateTime time);

    // The saved members, in the order they are written.
    int32_t Level = 0;  ///< zero-based level index
    int32_t globalLevelDoneCount = 0;
    bool tutorialDone = false;
    int32_t wallUpgradeIndex = 0;
    int32_t unitsUpdgradeIndex = 0;
    int32_t coins = 0;
    bool musicOn = true;
    bool sfxOn = true;
    bool hapticOn = true;
    double appQuitTime = 0;  ///< minutes since 0001-01-01 00:00
    /// appQuitTime as a calendar value; set by FillData, never saved.
    DateTime appQuitDateTime = MinDateTime();
    int32_t finishedTutorials = 0;

    /// Sets appQuitDateTime from appQuitTime. Throws std::runtime_error when appQuitTime is
    /// not a time between 0001-01-01 and the end of 9999.
    void FillData();
    /// coins += newCoins, held within the 32-bit range instead of wrapping.
    void AddCoins(int newCoins);
    /// coins -= c, but never below 0 (a negative c adds coins).
    void SpendCoins(int c);

    /// The level number shown to the player.
    int64_t GUILevel() const { return static_cast<int64_t>(Level) + 1; }
    int64_t NextGUILevel() const { return static_cast<int64_t>(Level) + 2; }

    /// The record as one JSON object without white space, members in declaration order.
    std::string ToJson() const;
    /// A record from JSON text: members matched by name, missing ones keep the new-record
    /// values, unknown ones are ignored. Throws std::runtime_error ("coins: must be a 32-bit
    /// integer") for text that is not a JSON object or a member of the wrong type.
    static PlayerProgress FromJson(const std::string& text);
};

}  // namespace upshot
