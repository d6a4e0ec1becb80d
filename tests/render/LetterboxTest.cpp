#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/Letterbox.h"

namespace upshot::render {
namespace {

struct FitCase {
    int w, h;
    int x, y, width, height;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.w << " x " << c.h;
}

class LetterboxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterboxFit, KeepsThePortraitAspectCentred) {
    const FitCase c = GetParam();
    const Letterbox box = Letterbox::Fit(c.w, c.h);
    EXPECT_EQ(box.x, c.x);
    EXPECT_EQ(box.y, c.y);
    EXPECT_EQ(box.width, c.width);
    EXPECT_EQ(box.height, c.height);
    EXPECT_LE(box.x + box.width, std::max(c.w, 0));
    EXPECT_LE(box.y + box.height, std::max(c.h, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LetterboxFit,
    ::testing::Values(FitCase{540, 960, 0, 0, 540, 960},       // exact
                      FitCase{1080, 1920, 0, 0, 1080, 1920},   // HiDPI
                      FitCase{1920, 1080, 656, 0, 608, 1080},  // landscape: side bars
                      FitCase{540, 1200, 0, 120, 540, 960},    // tall: bars above, below
                      FitCase{1, 1, 0, 0, 1, 1},               // tiny stays drawable
                      FitCase{0, 960, 0, 0, 0, 0},             // minimised
                      FitCase{-5, -5, 0, 0, 0, 0}));

TEST(Letterbox, MapsTopLeftDrawablePixelsToBottomLeftViewPixels) {
    const Letterbox box = Letterbox::Fit(1920, 1080);  // view at x 656, 608 wide, full height
    EXPECT_EQ(box.ToView({656, 1080}), Vec2(0, 0));    // bottom left of the view
    EXPECT_EQ(box.ToView({656 + 608, 0}), Vec2(608, 1080));
    EXPECT_TRUE(box.Contains(box.ToView({700, 500})));
    EXPECT_FALSE(box.Contains(box.ToView({100, 500})));   // in the left bar
    EXPECT_FALSE(box.Contains(box.ToView({1800, 500})));  // in the right bar
}

}  // namespace
}  // namespace upshot::render
