/*
 * Feeds a rest detector one frame at a time and checks after which frames it reports rest. Table
 * cases spell the frames and the expected answers as two strings read side by side, and a separate
 * test covers waking it from outside the frame loop. Rest begins with the frame that completes the
 * count of quiet frames, and a drawn, input or busy frame sets the count back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/RestDetector.h"

namespace upshot::render {
namespace {

/// One frame as the loop reports it: 'd' drew, 'i' input, 'b' busy, '.' none of these.
struct RestCase {
    std::string name;
    int quietFrames;
    std::string frames;
    std::string resting;  ///< after each frame: 'r' resting, '-' awake
};

// GoogleTest finds this by its name and prints it for the case's parameter.
void PrintTo(const RestCase& c, std::ostream* os) {
    *os << c.name;
}

class RestSequence : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestSequence, RestsAfterQuietFramesAndWakesOnAnyChange) {
    const RestCase& c = GetParam();
    // Both strings hold one character per frame, so unequal lengths mean a mistyped case.
    ASSERT_EQ(c.frames.size(), c.resting.size());
    RestDetector detector({c.quietFrames});
    std::string got;
    for (char f : c.frames) {
        // A letter sets at most one flag, and '.' leaves all three false, which is a quiet frame.
        const bool resting = detector.Frame(f == 'd', f == 'i', f == 'b');
        EXPECT_EQ(resting, detector.Resting());
        got += resting ? 'r' : '-';
    }
    EXPECT_EQ(got, c.resting);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RestSequence,
    ::testing::Values(RestCase{"quiet frames rest after the count", 3, "......", "--rrrr"},
                      RestCase{"a drawing loop never rests", 3, "dddddd", "------"},
                      RestCase{"a drawn frame wakes a rest", 3, "....d...", "--rr---r"},
                      RestCase{"input wakes a rest", 3, "...i...", "--r---r"},
                      RestCase{"busy frames keep it awake", 3, "..b..b...", "--------r"},
                      RestCase{"the count starts again after each change", 3, "..d..d..",
                               "--------"},
                      RestCase{"one quiet frame is enough when asked", 1, "..d.", "rr-r"}));

TEST(RestDetector, WakeEndsARestAndRestartsTheCount) {
    RestDetector detector({2});
    detector.Frame(false, false, false);
    ASSERT_TRUE(detector.Frame(false, false, false));
    detector.Wake();
    EXPECT_FALSE(detector.Resting());
    EXPECT_EQ(detector.QuietFrames(), 0);
    // The count began again at 0, so this frame is only the first of the two needed.
    EXPECT_FALSE(detector.Frame(false, false, false));
    EXPECT_TRUE(detector.Frame(false, false, false));
}

}  // namespace
}  // namespace upshot::render
