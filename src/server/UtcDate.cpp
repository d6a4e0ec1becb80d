/*
 * Checks and computes calendar dates as fixed-width text. Parse and Format convert between the
 * text and a chrono date, and the public functions are built on them; day arithmetic is left to
 * chrono, so month ends and leap years need no code here.
 */
#include "server/UtcDate.h"

#include <cstdio>

namespace upshot::server {

namespace {
std::optional<std::chrono::year_month_day> Parse(std::string_view text) {
    // The exact length makes every index below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (size_t k = 0; k < lengths[i]; ++k) {
            const char c = text[starts[i] + k];
            if (c < '0' || c > '9') return std::nullopt;
            fields[i] = fields[i] * 10 + (c - '0');
        }
    }
    if (fields[0] < 2000 || fields[0] > 2999) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(fields[0]),
                                           std::chrono::month(unsigned(fields[1])),
                                           std::chrono::day(unsigned(fields[2]))};
    // The digits alone would let "2026-02-30" or month 13 through; ok() knows the month's length,
    // leap years included.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string Format(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return text;
}
}  // namespace

std::string UtcDateOf(std::chrono::system_clock::time_point moment) {
    // Rounds down to the start of the day, also for moments before 1970, where truncation would
    // give the day after.
    return Format(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(moment)});
}

std::optional<std::string> PreviousUtcDate(std::string_view date) {
    const auto parsed = Parse(date);
    if (!parsed) return std::nullopt;
    // Subtracting from a day count crosses months: "2028-03-01" gives "2028-02-29". The result is
    // not range-checked, so "2000-01-01" gives "1999-12-31", which IsUtcDate refuses.
    return Format(
        std::chrono::year_month_day{std::chrono::sys_days{*parsed} - std::chrono::days(1)});
}

bool IsUtcDate(std::string_view text) {
    return Parse(text).has_value();
}

}  // namespace upshot::server
