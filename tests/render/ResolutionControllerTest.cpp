#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/ResolutionController.h"

namespace upshot::render {
namespace {

constexpr double kOnTime = 1.0 / 60.0;  // a 60 Hz screen keeping up
constexpr double kLate = 0.040;         // 25 pictures a second
constexpr double kBetween = 0.020;      // 50 a second: neither late nor comfortably on time
constexpr double kFarLate = 0.100;      // a few pictures a second (the window loop's longest)

/// `frames` drawn frames, each `seconds` after the one before.
struct FrameRun {
    int frames;
    double seconds;
};

struct SequenceCase {
    std::string name;
    double deviceRatio;
    std::vector<FrameRun> runs;
    double ratio;  ///< after the runs
    int changes;   ///< how often the ratio changed on the way
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolutionSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ResolutionSequence, EndsAtTheExpectedRatio) {
    const SequenceCase& c = GetParam();
    ResolutionController controller(c.deviceRatio);
    int changes = 0;
    for (const FrameRun& run : c.runs)
        for (int i = 0; i < run.frames; ++i) changes += controller.Frame(run.seconds) ? 1 : 0;
    EXPECT_DOUBLE_EQ(controller.Ratio(), c.ratio);
    EXPECT_EQ(changes, c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ResolutionSequence,
    ::testing::Values(
        SequenceCase{"on time keeps the screen's ratio", 3, {{600, kOnTime}}, 3, 0},
        SequenceCase{"a late window lowers one step", 3, {{30, kLate}}, 2.5, 1},
        SequenceCase{"fewer late frames than a window change nothing", 3, {{29, kLate}}, 3, 0},
        SequenceCase{"late for long stops at two", 3, {{600, kLate}}, 2, 2},
        SequenceCase{"twice as slow as late lowers two steps at once", 3, {{30, 0.050}}, 2, 1},
        SequenceCase{"frames far too slow lower to two without waiting for a window",
                     3,
                     {{6, kFarLate}},
                     2,
                     1},
        SequenceCase{"fewer far-too-slow frames in a row change nothing",
                     3,
                     {{5, kFarLate}, {1, kOnTime}, {5, kFarLate}},
                     3,
                     0},
        SequenceCase{
            "a dense screen far too slow lowers by as much as it needs", 4, {{6, 0.060}}, 2.5, 1},
        SequenceCase{"a screen under two is never lowered", 1.5, {{600, kLate}}, 1.5, 0},
        SequenceCase{"one late frame among on-time ones is not late on average",
                     3,
                     {{29, kOnTime}, {1, kLate}, {600, kOnTime}},
                     3,
                     0},
        SequenceCase{"on time for three seconds after a lowering rises again",
                     3,
                     {{30, kLate}, {180, kOnTime}},
                     3,
                     2},
        SequenceCase{
            "a shorter run on time does not rise yet", 3, {{30, kLate}, {150, kOnTime}}, 2.5, 1},
        SequenceCase{"frames neither late nor on time hold the lowered ratio",
                     3,
                     {{30, kLate}, {1200, kBetween}},
                     2.5,
                     1},
        SequenceCase{"a frame between breaks the run on time",
                     3,
                     {{30, kLate}, {150, kOnTime}, {30, kBetween}, {150, kOnTime}},
                     2.5,
                     1},
        SequenceCase{"a rise that proves late makes the next rise wait twice as long",
                     3,
                     {{30, kLate}, {180, kOnTime}, {30, kLate}, {180, kOnTime}},
                     2.5,
                     3},
        SequenceCase{"and after twice as long it rises",
                     3,
                     {{30, kLate}, {180, kOnTime}, {30, kLate}, {360, kOnTime}},
                     3,
                     4},
        SequenceCase{"a rise that held resets nothing: a later lowering rises after the same wait",
                     3,
                     {{30, kLate}, {180, kOnTime}, {600, kOnTime}, {30, kLate}, {180, kOnTime}},
                     3,
                     4},
        SequenceCase{"a rise never passes the screen's ratio",
                     2.25,
                     {{30, kLate}, {600, kOnTime}},
                     2.25,
                     2}));

// A phone whose GPU keeps up at 2.5 pixels per CSS pixel but not at 3: the ratio settles at 2.5,
// trying 3 again less and less often instead of every few seconds.
TEST(ResolutionController, SettlesWhereTheFullRatioIsTooSlow) {
    ResolutionController controller(3);
    int changes = 0, changesInLastHalf = 0, lateFrames = 0;
    const int frames = 60 * 120;  // two minutes at 60 Hz
    for (int i = 0; i < frames; ++i) {
        const bool late = controller.Ratio() > 2.5;
        lateFrames += late ? 1 : 0;
        if (controller.Frame(late ? kLate : kOnTime)) {
            ++changes;
            if (i >= frames / 2) ++changesInLastHalf;
        }
    }
    EXPECT_DOUBLE_EQ(controller.Ratio(), 2.5);
    EXPECT_LE(changes, 12);
    EXPECT_LE(changesInLastHalf, 4);
    EXPECT_LE(lateFrames, frames / 20) << "late frames are a twentieth of the time at most";
    EXPECT_GT(controller.RiseWindow(), 180);
}

// A new ratio reaches the canvas only once the GPU has caught up with the frames handed to it
// (a resize waits for all of them), the frames until then drawing nothing; a GPU that never
// says so holds the change a few frames at most.
TEST(ResolutionController, ResizesOnceTheGpuCaughtUp) {
    using Resize = ResolutionController::Resize;
    ResolutionController::Def def;
    def.MostHeldFrames = 5;
    ResolutionController controller(3, def);
    EXPECT_EQ(controller.Apply(false), Resize::None);
    for (int i = 0; i < 30; ++i) controller.Frame(kLate);
    ASSERT_DOUBLE_EQ(controller.Ratio(), 2.5);
    EXPECT_DOUBLE_EQ(controller.Shown(), 3) << "the canvas keeps its size until it may change";
    EXPECT_EQ(controller.Apply(false), Resize::Hold);
    EXPECT_EQ(controller.Apply(false), Resize::Hold);
    EXPECT_DOUBLE_EQ(controller.Shown(), 3);
    EXPECT_EQ(controller.Apply(true), Resize::Now);
    EXPECT_DOUBLE_EQ(controller.Shown(), 2.5);
    EXPECT_EQ(controller.Apply(false), Resize::None);
    EXPECT_EQ(controller.Apply(true), Resize::None);

    // The next change, with a GPU that never catches up: five frames held, then the resize.
    for (int i = 0; i < 30; ++i) controller.Frame(kLate);
    ASSERT_DOUBLE_EQ(controller.Ratio(), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(controller.Apply(false), Resize::Hold) << "frame " << i;
    EXPECT_EQ(controller.Apply(false), Resize::Now);
    EXPECT_DOUBLE_EQ(controller.Shown(), 2);
}

// Frames measured at the old ratio say nothing of the new one: after a resize a whole window
// of late frames at the new ratio is needed before the next lowering.
TEST(ResolutionController, MeasuresAfreshAfterAResize) {
    ResolutionController controller(3);
    for (int i = 0; i < 30; ++i) controller.Frame(kLate);
    for (int i = 0; i < 20; ++i) controller.Frame(kLate);  // while the resize waits
    ASSERT_EQ(controller.Apply(true), ResolutionController::Resize::Now);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(controller.Frame(kLate)) << "frame " << i;
    EXPECT_DOUBLE_EQ(controller.Ratio(), 2.5);
    EXPECT_TRUE(controller.Frame(kLate));
    EXPECT_DOUBLE_EQ(controller.Ratio(), 2);
}

TEST(ResolutionController, ANewScreenStartsAtItsOwnRatio) {
    ResolutionController controller(3);
    for (int i = 0; i < 60; ++i) controller.Frame(kLate);
    ASSERT_DOUBLE_EQ(controller.Ratio(), 2);
    controller.SetDeviceRatio(2.75);
    EXPECT_DOUBLE_EQ(controller.Ratio(), 2.75);
    EXPECT_DOUBLE_EQ(controller.Shown(), 2.75);
    EXPECT_EQ(controller.Apply(false), ResolutionController::Resize::None);
    EXPECT_DOUBLE_EQ(controller.DeviceRatio(), 2.75);
    EXPECT_FALSE(controller.Frame(-1.0)) << "a clock that went backwards is ignored";
}

}  // namespace
}  // namespace upshot::render
