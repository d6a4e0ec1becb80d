// Days of the calendar as the daily board names them: strict parsing, the count of days across
// month, year and leap-day edges, and the text written back.

#include <gtest/gtest.h>

#include "game/GameMode.h"

namespace upshot::test {
namespace {

TEST(CalendarDateTest, DaysAreCountedAcrossMonthYearAndLeapDayEdges) {
    struct Case {
        const char* text;
        int64_t days;
    };
    const Case cases[] = {
        {"1970-01-01", 0},     {"1970-01-02", 1},     {"1971-01-01", 365},
        {"2000-02-29", 11016}, {"2000-03-01", 11017}, {"2026-12-25", 20812},
        {"2026-12-31", 20818}, {"2027-01-01", 20819}, {"2028-02-29", 21243},
    };
    for (const Case& c : cases) {
        const auto date = CalendarDate::Parse(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->DaysSinceEpoch(), c.days) << c.text;
        EXPECT_EQ(date->ToString(), c.text);
        EXPECT_EQ(CalendarDate::FromUnixTime(c.days * 86400).ToString(), c.text);
        EXPECT_EQ(CalendarDate::FromUnixTime(c.days * 86400 + 86399).ToString(), c.text);
    }
}

TEST(CalendarDateTest, AnythingButARealDayIsRefused) {
    for (const char* text :
         {"", "2026-12-5", "2026-13-01", "2026-00-10", "2026-02-29", "1900-02-29", "2026-04-31",
          "2026/12/25", "20261225", "2026-12-25 ", "1969-12-31", "2026-1a-01", "+026-12-25"})
        EXPECT_FALSE(CalendarDate::Parse(text).has_value()) << text;
}

}  // namespace
}  // namespace upshot::test
