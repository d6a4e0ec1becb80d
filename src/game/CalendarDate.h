#pragma once
/// A day of the UTC calendar ("2026-12-25"), as the daily board and its stats name days: parsed
/// strictly, written back the same way, and counted in days since 1970-01-01 so that runs of
/// days (a streak) are plain subtraction.

#include <cstdint>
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

}  // namespace upshot
