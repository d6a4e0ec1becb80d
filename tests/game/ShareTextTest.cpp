// The text of a shared game: the day and the score, a picture of the turns ten to a line with
// the loss where it happened, and the link last.

#include <gtest/gtest.h>

#include "game/ShareText.h"

namespace upshot::test {
namespace {

TEST(ShareTextTest, TheDailyTextNamesTheDayTheScoreAndDrawsEveryTurn) {
    std::vector<TurnMark> turns;
    for (int rows : {0, 1, 0, 0, 2, 0, 3, 0, 0, 1, 0, 1})
        turns.push_back(ShareText::Mark(rows, false));
    turns.push_back(ShareText::Mark(1, true));
    EXPECT_EQ(
        ShareText::Daily(*CalendarDate::Parse("2026-12-25"), 420, turns, "https://u.example/#r=AQ"),
        "Upshot daily 2026-12-25: 420 points\n"
        "\u25A1\u25A0\u25A1\u25A1\u25C6\u25A1\u25C6\u25A1\u25A1\u25A0\n"
        "\u25A1\u25A0\u2715\n"
        "https://u.example/#r=AQ");
}

TEST(ShareTextTest, AFreeGameSaysItsTurnsAndAnEmptyGameHasNoPicture) {
    struct Case {
        int turns;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "Upshot: 0 rows in 0 turns\nL"}, Case{1, "Upshot: 0 rows in 1 turn\n\u25A1\nL"},
          Case{10,
               "Upshot: 0 rows in 10 turns\n"
               "\u25A1\u25A1\u25A1\u25A1\u25A1\u25A1\u25A1\u25A1\u25A1\u25A1\nL"}})
        EXPECT_EQ(
            ShareText::FreePlay(0, std::vector<TurnMark>(size_t(c.turns), TurnMark::Nothing), "L"),
            c.text);
}

}  // namespace
}  // namespace upshot::test
