/*
 * Converts between date text, calendar fields and day numbers, and builds the two kinds of game
 * mode with their seeds. Parse lets in only real days, so what it returns can be compared and
 * counted without further checks. A daily seed is hashed from the text of ToString, so changing
 * that format would change the seeds as well.
 */
#include "game/GameMode.h"

#include <chrono>
#include <cstdio>

namespace upshot {

namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<CalendarDate> CalendarDate::Parse(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    CalendarDate d{number(0, 4), number(5, 2), number(8, 2)};
    // The month is checked before DaysInMonth uses it as an index, so month 13 cannot read past
    // the table. 2023-02-29 fails on the day, 2024-02-29 passes.
    if (d.Year < 1970 || d.Month < 1 || d.Month > 12 || d.Day < 1 ||
        d.Day > DaysInMonth(d.Year, d.Month))
        return std::nullopt;
    return d;
}

// Integer division truncates towards zero, so negative seconds are shifted first to round down: -1
// gives day -1, 1969-12-31. Years start on 1 March here, which puts the leap day last; January and
// February get their year back at the end.
CalendarDate CalendarDate::FromUnixTime(int64_t seconds) {
    // Howard Hinnant's days-to-civil algorithm.
    int64_t z = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

CalendarDate CalendarDate::TodayUtc() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return FromUnixTime(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string CalendarDate::ToString() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Year, Month, Day);
    return text;
}

// Inverse of FromUnixTime, with the same March-based year: 1970-01-01 is day 306 of year 1969, and
// 4 * 146097 + 135080 - 719468 = 0.
int64_t CalendarDate::DaysSinceEpoch() const {
    const int y = Year - (Month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

GameMode GameMode::FreePlay(uint32_t seed) {
    GameMode m;
    m.Kind = GameModeKind::FreePlay;
    m.Seed = seed;
    return m;
}

GameMode GameMode::Daily(CalendarDate date) {
    GameMode m;
    m.Kind = GameModeKind::Daily;
    m.Date = date;
    m.Seed = DailySeed(date);
    return m;
}

uint32_t DailySeed(CalendarDate date) {
    const std::string text = "upshot-daily-" + date.ToString();
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        // The xor must come before the multiplication, which wraps modulo 2^32; the other order
        // gives different seeds.
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace upshot
