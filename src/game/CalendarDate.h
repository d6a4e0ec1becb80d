#pragma once
/// A day of the UTC calendar ("2026-12-25"), as the daily board and its stats name days: parsed
/// strictly, written back the same way, and counted in days since 1970-01-01 so that runs of
/// days (a streak) are plain subtraction.

#include <cstdint>
#include <optional>
#include <string>

namespace upshot {

class CalendarDate {
public:
    /// Days since 1970-01-01 (negative before it).
    int64_t Days = 0;

    /// "YYYY-MM-DD" with a real month and day (leap years counted), years 1970 to 9999; nothing
    /// for anything else.
    static std::optional<CalendarDate> Parse(const std::string& text);
    static CalendarDate FromCivil(int year, int month, int day);
    /// "YYYY-MM-DD".
    std::string ToString() const;

    bool operator==(const CalendarDate&) const = default;
    auto operator<=>(const CalendarDate&) const = default;
};

}  // namespace upshot
