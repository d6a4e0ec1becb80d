// Whether a board leaves the player a drawing: free, connected, drawable, recognised, allowed.

#include <gtest/gtest.h>

#include <cmath>

#include "game/LegalDrawings.h"
#include "game/Transformations.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

/// An 8-wide board whose drawing area is rows 0..3 (row 0 the cancellation strip), given from
/// row 3 down to row 0; the two rows above the area are empty.
Occupancy Area(const std::vector<std::string>& rows3to0) {
    // The two rows on top are free in every case, yet "only the strip free" expects no drawing, so
    // cells above the area must not count.
    std::vector<std::string> rows = {"........", "........"};
    rows.insert(rows.end(), rows3to0.begin(), rows3to0.end());
    return Occupancy::FromRows(rows);
}

TEST(LegalDrawingsTest, ABoardHasADrawingOnlyWithFourConnectedFreeDrawableRecognisedCells) {
    // No game is started in this test, so it creates the matrices itself before asking for
    // drawings.
    Transformations::CreateMatrices();
    const auto config = MakeTestConfiguration(8, 6, 4);
    const std::vector<FigureDefinition> lineOnly = {config->Figures[0]};
    const std::vector<Int2> firstFour = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    struct Case {
        const char* name;
        std::vector<std::string> area;  ///< rows 3, 2, 1, 0
        bool lineOnly;
        bool tutorial;  ///< only the cells of `firstFour`
        bool expected;
    };
    // Each refusal breaks one condition. Three free cells lie directly above the free strip and
    // would make four with it, so strip cells must not count. The scattered cells touch only at
    // their corners, which does not connect them. The taken cell is the third of the allowed four.
    const std::vector<Case> cases = {
        {"an empty area", {"........", "........", "........", "........"}, false, false, true},
        {"only the strip free",
         {"########", "########", "########", "........"},
         false,
         false,
         false},
        {"three free cells above the free strip",
         {"########", "########", "#####...", "........"},
         false,
         false,
         false},
        {"scattered free cells",
         {"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", "........"},
         false,
         false,
         false},
        {"a free square", {"########", "##..####", "##..####", "........"}, false, false, true},
        {"a free square, but only lines are figures",
         {"########", "##..####", "##..####", "........"},
         true,
         false,
         false},
        {"a free line, only lines are figures",
         {"########", "########", "....####", "........"},
         true,
         false,
         true},
        {"the allowed cells free",
         {"########", "########", "....####", "........"},
         false,
         true,
         true},
        {"one allowed cell taken, others free",
         {"........", "........", "..#.....", "........"},
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingRules rules;
        rules.FirstDrawableRow = 1;
        rules.DrawingAreaHeight = 4;
        rules.Figures = c.lineOnly ? lineOnly : config->Figures;
        // The rules hold only a pointer, so the list has to outlive them; without it no cell is
        // ruled out by the tutorial.
        if (c.tutorial) rules.Allowed = &firstFour;
        const Occupancy board = Area(c.area);
        EXPECT_EQ(AnyLegalDrawing(board, rules), c.expected);
        // The quick yes or no and the full list must agree on every board.
        EXPECT_EQ(LegalDrawings(board, rules).empty(), !c.expected);
    }
}

TEST(LegalDrawingsTest, TheFirstDrawableRowIsTheFirstTheCancellationStripDoesNotCover) {
    struct Case {
        float strip;
        int firstRow;
    };
    // A strip covering part of a row takes the whole row, so 0.5 gives 1 just as 1.0 does.
    // Negative heights and NaN count as no strip.
    for (Case c : {Case{1.0f, 1}, Case{0.5f, 1}, Case{2.0f, 2}, Case{0.0f, 0}, Case{-3.0f, 0},
                   Case{NAN, 0}}) {
        EXPECT_EQ(DrawingRules::FirstRowAbove(c.strip), c.firstRow) << c.strip;
    }
    // 1e20 is beyond even a 64-bit integer, so a plain conversion would be undefined; the result
    // just has to lie above every board.
    EXPECT_GE(DrawingRules::FirstRowAbove(1e20f), 1'000'000) << "no row of any board";
}

}  // namespace
}  // namespace upshot::test
