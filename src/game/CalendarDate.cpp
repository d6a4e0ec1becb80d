/*
 * Converts between a calendar day, its text form and a day number by integer arithmetic. TodayUtc
 * feeds the clock into FromUnixTime, which undoes the steps of DaysSinceEpoch, so the constants
 * and rounding of those two must change together. Parse checks a text before it builds a date,
 * while ToString and DaysSinceEpoch take the fields as they are.
 */
#include "game/CalendarDate.h"

#include <chrono>
#include <cstdio>

namespace upshot {

namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

int64_t CalendarDate::DaysSinceEpoch() const {
    // Counted from a March-based year, so that the leap day is the year's last.
    const int64_t y = Year - (Month <= 2 ? 1 : 0);
    // Integer division truncates toward zero, so 399 is taken off first to round negative years
    // down: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (Month + 9) % 12;
    // (153 * mp + 2) / 5 is the number of days before month mp, counted from March: 0 for March,
    // 31 for April.
    const int64_t doy = (153 * mp + 2) / 5 + Day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate CalendarDate::FromUnixTime(int64_t seconds) {
    // Rounds down before 1970 too: second -1 gives day -1, which is 1969-12-31.
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out first, so the last day of an era, doe 146096, gives year 399 and not
    // 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CalendarDate date;
    date.Day = int(doy - (153 * mp + 2) / 5 + 1);
    date.Month = int(mp < 10 ? mp + 3 : mp - 9);
    date.Year = int(yoe + era * 400 + (date.Month <= 2 ? 1 : 0));
    return date;
}

CalendarDate CalendarDate::TodayUtc() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return FromUnixTime(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string CalendarDate::ToString() const {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Year, Month, Day);
    return text;
}

std::optional<CalendarDate> CalendarDate::Parse(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text[size_t(starts[p] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    const int y = parts[0], m = parts[1], d = parts[2];
    // The month is checked before DaysInMonth runs, as that indexes its table with m - 1.
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
    return CalendarDate{y, m, d};
}

}  // namespace upshot
