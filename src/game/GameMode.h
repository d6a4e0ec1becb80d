#pragma once
/// Which game is played: free play, endless, or the daily board of a UTC date, which every
/// player gets alike that day. A mode names the seed of the game's rules stream; the daily seed
/// is a fixed function of the date, the same on every run and machine.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace upshot {

/// A day of the proleptic Gregorian calendar.
struct CalendarDate {
    int Year = 1970;
    int Month = 1;  ///< 1 to 12
    int Day = 1;    ///< 1 to the month's length

    /// Reads "YYYY-MM-DD" (exactly that form, years 1970 to 9999, a real day); nothing otherwise.
    static std::optional<CalendarDate> Parse(const std::string& text);
    /// The UTC date of a moment (seconds since 1970-01-01 00:00 UTC).
    static CalendarDate FromUnixTime(int64_t seconds);
    /// Today's UTC date by the machine's clock.
    static CalendarDate TodayUtc();
    /// "YYYY-MM-DD".
    std::string ToString() const;
    /// Days since 1970-01-01 (that day is 0).
    int64_t DaysSinceEpoch() const;
    bool operator==(const CalendarDate& o) const {
        return Year == o.Year && Month == o.Month && Day == o.Day;
    }
};

enum class GameModeKind { FreePlay, Daily };

struct GameMode {
    GameModeKind Kind = GameModeKind::FreePlay;
    /// The daily board's date (Daily only).
    CalendarDate Date;
    /// The seed of the rules stream for this game.
    uint32_t Seed = 0;

    static GameMode FreePlay(uint32_t seed);
    /// The daily board of `date`, on DailySeed(date).
    static GameMode Daily(CalendarDate date);
    bool IsDaily() const { return Kind == GameModeKind::Daily; }
    /// "free" or "daily".
    const char* Name() const { return IsDaily() ? "daily" : "free"; }
};

/// The seed of a date's daily board: the 32-bit FNV-1a hash of the text "upshot-daily-" followed
/// by the date as "YYYY-MM-DD". Documented in docs/replay-format.md; the leaderboard and every
/// build must agree on it.
uint32_t DailySeed(CalendarDate date);

}  // namespace upshot
