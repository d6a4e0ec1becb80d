// Recognition of a drawing as one of the configured figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/FigureRecognition.h"
#include "game/Transformations.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

// Gives drawings to RecognizeFigure and checks the index of the figure it returns, or -1 for none.
// The cases pin down the search: a drawn cell serves as anchor for the figure's (0, 0), the
// matrices turn the figure's points around it, and a match needs only that these points all fall
// on drawn cells. An earlier anchor decides before the order of the figures does, while the order
// of the matrices has no influence. The matrix table must be created before a search, which
// BuildOrder takes care of.
FigureDefinition Figure(const char* name, std::vector<Int2> points) {
    auto m = std::make_shared<Material>();
    m->Name = name;
    return {name, m, std::move(points)};
}

// Rebuilds the shared table on each call and returns a reference to it, so a caller that wants to
// reorder the matrices has to copy it first.
const std::vector<Mat4>& BuildOrder() {
    Transformations::CreateMatrices();
    return *Transformations::Matrices();
}

// With (5, 1) as anchor the unturned points land on (5, 1), (6, 1), (7, 1) and (6, 2), which are
// the drawn cells.
TEST(FigureRecognitionTest, WorkedExampleFindsTheTAtTheFirstAnchor) {
    std::vector<FigureDefinition> figures = {Figure("T", {{0, 0}, {1, 0}, {2, 0}, {1, 1}})};
    EXPECT_EQ(RecognizeFigure(figures, BuildOrder(), {{5, 1}, {6, 1}, {7, 1}, {6, 2}}), 0);
}

/// A drawing as a picture, top row first, "#" a drawn cell; the bottom row is y = 0.
std::vector<Int2> Cells(const std::vector<std::string>& picture) {
    std::vector<Int2> cells;
    // Pictures are read from the top while y grows upwards, so r = 0 in a picture of two rows
    // becomes y = 1.
    for (size_t r = 0; r < picture.size(); ++r)
        for (size_t x = 0; x < picture[r].size(); ++x)
            if (picture[r][x] == '#') cells.push_back({int(x), int(picture.size() - 1 - r)});
    return cells;
}

// A strict order by x, then y, which makes cell lists comparable and gives next_permutation a
// defined first and last arrangement.
bool CellOrder(Int2 a, Int2 b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

TEST(FigureRecognitionTest, EveryFixedDrawingAnywhereInAnyOrderIsItsShape) {
    // The nineteen fixed four-cell drawings and the shape each one is, by eye; the test
    // configuration's figures are Line 0, Square 1, T 2, S 3, L 4.
    enum { Line, Square, T, S, L };
    // S and L appear in mirrored forms as well, so turning alone would not be enough to match them
    // all.
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"####"}, Line},        {{"#", "#", "#", "#"}, Line}, {{"##", "##"}, Square},
        {{".#.", "###"}, T},     {{"###", ".#."}, T},          {{"#.", "##", "#."}, T},
        {{".#", "##", ".#"}, T}, {{".##", "##."}, S},          {{"##.", ".##"}, S},
        {{"#.", "##", ".#"}, S}, {{".#", "##", "#."}, S},      {{"#.", "#.", "##"}, L},
        {{".#", ".#", "##"}, L}, {{"##", "#.", "#."}, L},      {{"##", ".#", ".#"}, L},
        {{"###", "#.."}, L},     {{"###", "..#"}, L},          {{"#..", "###"}, L},
        {{"..#", "###"}, L},
    };
    // The table holds every drawing of the enumeration, each once.
    const auto drawings = AllFourCellDrawings();
    ASSERT_EQ(drawings.size(), std::size(table));
    for (const auto& drawing : drawings) {
        std::vector<Int2> sorted = drawing;
        std::sort(sorted.begin(), sorted.end(), CellOrder);
        int found = 0;
        for (const auto& [picture, shape] : table) {
            std::vector<Int2> cells = Cells(picture);
            std::sort(cells.begin(), cells.end(), CellOrder);
            if (cells == sorted) ++found;
        }
        EXPECT_EQ(found, 1) << "a drawing of the enumeration is in the table once";
    }

    auto config = MakeTestConfiguration(8, 16);
    const auto& matrices = BuildOrder();
    for (const auto& [picture, shape] : table) {
        std::vector<Int2> d = Cells(picture);
        for (Int2& c : d) c += Int2(2, 1);  // somewhere else on the board
        std::sort(d.begin(), d.end(), CellOrder);
        // Starting from the sorted order, next_permutation passes through all 24 orders of the
        // four cells; from another start it would skip some.
        do {
            EXPECT_EQ(RecognizeFigure(config->Figures, matrices, d), shape)
                << ::testing::PrintToString(picture);
        } while (std::next_permutation(d.begin(), d.end(), CellOrder));
    }
}

TEST(FigureRecognitionTest, TheFiveShapesAreToldApart) {
    auto config = MakeTestConfiguration(8, 16);
    const auto& matrices = BuildOrder();
    const std::pair<std::vector<Int2>, int> cases[] = {
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 0},  // a vertical line, defined horizontally
        {{{4, 4}, {5, 4}, {4, 3}, {5, 3}}, 1},  // square
        {{{1, 0}, {1, 1}, {1, 2}, {0, 1}}, 2},  // T pointing left
        {{{0, 2}, {0, 1}, {1, 1}, {1, 0}}, 3},  // S standing
        {{{2, 0}, {1, 0}, {0, 0}, {0, 1}}, 4},  // L lying, drawn from its foot
    };
    for (auto& [drawing, figure] : cases)
        EXPECT_EQ(RecognizeFigure(config->Figures, matrices, drawing), figure);
}

// The three points of the first figure fit on the drawn line, and the fourth drawn cell is not
// held against it, so index 0 is returned before the exact figure is reached.
TEST(FigureRecognitionTest, InclusionIsEnoughSoAnEarlierSmallerFigureWins) {
    std::vector<FigureDefinition> figures = {Figure("Three", {{0, 0}, {1, 0}, {2, 0}}),
                                             Figure("Four", {{0, 0}, {1, 0}, {2, 0}, {3, 0}})};
    EXPECT_EQ(RecognizeFigure(figures, BuildOrder(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}}), 0);
}

// A figure without points has none that could miss the drawing.
TEST(FigureRecognitionTest, AnEmptyFigureMatchesAnyDrawing) {
    std::vector<FigureDefinition> figures = {Figure("Empty", {}),
                                             Figure("Line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}})};
    EXPECT_EQ(RecognizeFigure(figures, BuildOrder(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}}), 0);
}

TEST(FigureRecognitionTest, TheEarliestAnchorDecidesBetweenTwoFiguresOfOneShape) {
    // The same L with (0, 0) at its corner or at its far end: at anchor 0 (a drawn far end) only
    // the second can sit its (0, 0) there.
    std::vector<FigureDefinition> figures = {Figure("Corner", {{0, 0}, {0, 1}, {0, 2}, {1, 0}}),
                                             Figure("End", {{0, 0}, {0, -1}, {0, -2}, {1, -2}})};
    // From (0, 2) the second figure fits unturned. The first needs a neighbour on two sides of its
    // anchor, and (0, 2) has only (0, 1), so it cannot match there in any orientation.
    const std::vector<Int2> fromTheTop = {{0, 2}, {0, 1}, {0, 0}, {1, 0}};
    EXPECT_EQ(RecognizeFigure(figures, BuildOrder(), fromTheTop), 1);
    const std::vector<Int2> fromTheCorner = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
    EXPECT_EQ(RecognizeFigure(figures, BuildOrder(), fromTheCorner), 0);
}

TEST(FigureRecognitionTest, TheAnswerDoesNotDependOnTheTableOrder) {
    auto config = MakeTestConfiguration(8, 16);
    auto shuffled = BuildOrder();
    std::reverse(shuffled.begin(), shuffled.end());
    // Makes the order differ from a plain reversal too; the table needs at least ten matrices for
    // this.
    std::swap(shuffled[2], shuffled[9]);
    for (const auto& d : AllFourCellDrawings())
        EXPECT_EQ(RecognizeFigure(config->Figures, shuffled, d),
                  RecognizeFigure(config->Figures, BuildOrder(), d));
}

// Removing index 3 leaves the S drawing without a figure, and none of the remaining four fits
// inside it.
TEST(FigureRecognitionTest, AShapeNoFigureHasIsNotRecognised) {
    auto config = MakeTestConfiguration(8, 16);
    config->Figures.erase(config->Figures.begin() + 3);  // no S
    EXPECT_EQ(RecognizeFigure(config->Figures, BuildOrder(), {{0, 0}, {1, 0}, {1, 1}, {2, 1}}), -1);
}

TEST(FigureRecognitionTest, TheGameManagerReportsAnUnknownShape) {
    GameFixture game(GameOptions().Edit([](SceneData& d) {
        d.Configuration->Figures.erase(d.Configuration->Figures.begin() + 3);
    }));
    try {
        game.gm().DetectFigure({{0, 1}, {1, 1}, {1, 2}, {2, 2}});
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Figure not recognised");
    }
    // The manager still works after the error and returns the configured figure itself, as the
    // comparison of addresses shows.
    EXPECT_EQ(&game.gm().DetectFigure({{0, 1}, {1, 1}, {2, 1}, {3, 1}}), &game.config().Figures[0]);
}

}  // namespace
}  // namespace upshot::test
