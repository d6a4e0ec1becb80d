// The clock of timed animations: which frames run and the normalized time each one sees.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/TimedFrames.h"

namespace upshot {
namespace {

/// Records the normalized time of every frame of a timed loop, then "done".
Routine Record(std::vector<float>* times, bool* done, float duration, TimedFrames::End end) {
    for (const float t : TimedFrames(duration, end)) {
        times->push_back(t);
        co_await NextFrame{};
    }
    *done = true;
}

class Host : public Cloneable<Host, Behaviour> {};

struct Case {
    const char* name;
    float duration;
    TimedFrames::End end;
    std::vector<float> expected;  ///< the times seen, one per frame, with 0.25 s frames
};

TEST(TimedFramesTest, RunsEveryFrameFromTheStartWhileTheDurationLasts) {
    // Quarter-second frames are exact in float, so the frame at exactly the duration comes up.
    const std::vector<Case> cases = {
        {"through the end", 1.0f, TimedFrames::End::Through, {0, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"before the end", 1.0f, TimedFrames::End::Before, {0, 0.25f, 0.5f, 0.75f}},
        {"a half second", 0.5f, TimedFrames::End::Through, {0, 0.5f, 1.0f}},
        {"shorter than a frame", 0.1f, TimedFrames::End::Through, {0}},
        {"nothing before a zero end", 0.0f, TimedFrames::End::Before, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.Step(0.25f);  // the clock starts at a later frame's time, not at zero
        std::vector<float> times;
        bool done = false;
        engine.CreateObject("host").AddComponent<Host>().StartCoroutine(
            Record(&times, &done, c.duration, c.end));
        for (int frame = 0; frame < 8 && !done; ++frame) engine.Step(0.25f);
        EXPECT_TRUE(done);
        EXPECT_EQ(times, c.expected);
    }
}

TEST(TimedFramesTest, AZeroDurationRunsOneFrameAtNaNThroughTheEnd) {
    Engine engine;
    std::vector<float> times;
    bool done = false;
    engine.CreateObject("host").AddComponent<Host>().StartCoroutine(
        Record(&times, &done, 0.0f, TimedFrames::End::Through));
    engine.Step(0.25f);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_TRUE(std::isnan(times[0]));
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace upshot
