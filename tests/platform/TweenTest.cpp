// The tweening library: eases, opacity and rotation tweens on game or real time, completion,
// delayed calls, and tweens dropped with their targets.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace upshot {
namespace {

// The tests start tweens on canvas groups, transforms or bare timers, step the engine by quarter
// seconds and compare values with ones worked out by hand. The fixture holds one engine and its
// tween system; the system is fetched from the engine, so the engine has to be declared first. A
// tween is set up by chained calls after it is made and does its first work in a later step, which
// is why settings such as the ease or unscaled time still take effect. Ease curves and the life of
// the tween system are tested without the fixture.
class TweenTest : public ::testing::Test {
protected:
    // Frames of a quarter second are exact in binary, so durations end on frame boundaries.
    void Step(float dt = 0.25f) { engine.Step(dt); }

    Engine engine;
    Tweens& tweens = Tweens::Of(engine);
};

TEST(EaseTest, EveryEaseRunsFromZeroToOneAndMatchesItsMidpoint) {
    struct Case {
        Ease ease;
        // The midpoint tells the curves apart: squaring 0.5 gives 0.25 for InQuad, and its mirror
        // OutQuad gives 1 - 0.25 = 0.75. InSine is 1 - cos(45°), about 0.2929.
        float atHalf;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},      {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},  {Ease::InCubic, 0.125f},    {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f}, {Ease::InSine, 0.2928932f}, {Ease::OutSine, 0.7071068f},
        {Ease::InOutSine, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ease));
        EXPECT_FLOAT_EQ(EaseValue(c.ease, 0), 0);
        EXPECT_NEAR(EaseValue(c.ease, 1), 1, 1e-6f);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.atHalf, 1e-6f);
        // Samples the curve at steps of a twentieth; a value may equal the one before but never
        // fall below it.
        float previous = 0;
        for (int i = 1; i <= 20; ++i) {
            float v = EaseValue(c.ease, float(i) / 20);
            EXPECT_GE(v, previous) << "monotonic";
            previous = v;
        }
        EXPECT_NEAR(EaseValue(c.ease, 2), 1, 1e-6f) << "clamped";
        EXPECT_FLOAT_EQ(EaseValue(c.ease, -1), 0) << "clamped";
    }
}

TEST_F(TweenTest, FadeRunsFromTheCurrentValueAndCompletesInALaterFrame) {
    GameObject& go = engine.CreateObject("view");
    auto& group = go.AddComponent<CanvasGroup>();
    group.SetAlpha(0.2f);
    std::vector<float> atCompletion;
    // The callback records the opacity it sees, so the test can check that the final value was
    // written before the call.
    tweens.Fade(group, 1, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        atCompletion.push_back(group.Alpha());
    });
    EXPECT_FLOAT_EQ(group.Alpha(), 0.2f) << "nothing happens inside the call";

    Step();
    // A quarter of the way from 0.2 to 1 is 0.2 + 0.8 * 0.25 = 0.4; three quarters gives 0.8.
    EXPECT_NEAR(group.Alpha(), 0.4f, 1e-5f);
    Step();
    Step();
    EXPECT_NEAR(group.Alpha(), 0.8f, 1e-5f);
    EXPECT_TRUE(atCompletion.empty());
    Step();
    ASSERT_EQ(atCompletion.size(), 1u);
    EXPECT_EQ(atCompletion[0], 1.0f) << "the end value is set before the callback";
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Step();
    EXPECT_EQ(atCompletion.size(), 1u) << "completes once";
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndZeroDurationCompletesNextFrame) {
    GameObject& go = engine.CreateObject("view");
    auto& group = go.AddComponent<CanvasGroup>();
    group.SetAlpha(0);
    tweens.Fade(group, 1, 0.5f);
    Step();
    EXPECT_NEAR(group.Alpha(), EaseValue(Tweens::DefaultEase, 0.5f), 1e-5f);
    // Halfway through its half second, OutQuad stands at 0.75. The literal guards against the
    // default ease being changed, which the line above would not notice.
    EXPECT_NEAR(group.Alpha(), 0.75f, 1e-5f);

    bool done = false;
    // The first fade is still running and reaches 1 in the same step, so the result of 0 depends
    // on tweens being run in the order they were made.
    tweens.Fade(group, 0, 0).OnComplete([&] { done = true; });
    EXPECT_FALSE(done);
    Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(group.Alpha(), 0.0f) << "the later tween writes last";
}

TEST_F(TweenTest, UnscaledTweensRunWhileGameTimeStandsStill) {
    GameObject& go = engine.CreateObject("view");
    auto& scaled = go.AddComponent<CanvasGroup>();
    GameObject& other = engine.CreateObject("other");
    auto& unscaled = other.AddComponent<CanvasGroup>();
    scaled.SetAlpha(0);
    unscaled.SetAlpha(0);
    int calls = 0;
    tweens.Fade(scaled, 1, 0.5f);
    tweens.Fade(unscaled, 1, 0.5f).SetUnscaledTime();
    tweens.DelayedCall(0.5f, [&] { ++calls; }).SetUnscaledTime();
    // Adds 10 rather than 1, so the total shows which call ran: 1 means only the unscaled one.
    tweens.DelayedCall(0.5f, [&] { calls += 10; });
    // The scale changes after the tweens were made, so they must follow the clock of each frame,
    // not the scale at their creation.
    engine.SetTimeScale(0);
    Step();
    Step();
    EXPECT_EQ(scaled.Alpha(), 0.0f);
    EXPECT_EQ(unscaled.Alpha(), 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, LocalRotationTurnsTheShorterWayRound) {
    GameObject& go = engine.CreateObject("hand");
    // 270 degrees about z: its quaternion lies on the far side of the identity's, so a plain
    // blend of the four components would turn +135 degrees by the halfway point.
    Quat target = QuatFromEulerDegrees(Vec3(0, 0, 270));
    // Makes sure the target really is on the far side; otherwise the test would pass without
    // exercising the shorter way.
    ASSERT_LT(glm::dot(Quat(1, 0, 0, 0), target), 0.0f);
    tweens.LocalRotate(go.GetTransform(), target, 1.0f).SetEase(Ease::Linear);
    Step();
    Step();
    Quat half = go.GetTransform().LocalRotation();
    Vec3 x = half * Vec3(1, 0, 0);
    // Halfway to -90 degrees is -45, which takes the x axis to about (0.707, -0.707). The long way
    // would give the opposite signs.
    EXPECT_NEAR(x.x, std::cos(glm::radians(-45.0f)), 1e-4f);
    EXPECT_NEAR(x.y, std::sin(glm::radians(-45.0f)), 1e-4f) << "via -45, not +135";
    Step();
    Step();
    Vec3 end = go.GetTransform().LocalRotation() * Vec3(1, 0, 0);
    EXPECT_NEAR(end.x, 0, 1e-5f);
    // 270 and -90 degrees are the same turn, so the x axis ends pointing down.
    EXPECT_NEAR(end.y, -1, 1e-5f);
}

TEST_F(TweenTest, TweensAreDroppedWithTheirTargetWithoutCompleting) {
    GameObject& a = engine.CreateObject("a");
    auto& groupA = a.AddComponent<CanvasGroup>();
    GameObject& b = engine.CreateObject("b");
    auto& groupB = b.AddComponent<CanvasGroup>();
    int completions = 0;
    tweens.Fade(groupA, 0, 1).OnComplete([&] { ++completions; });
    // The last argument ties the delayed call to an object, so it is dropped with that object
    // although it changes nothing on it.
    tweens.DelayedCall(
        1, [&] { ++completions; }, a.Id());
    tweens.Fade(groupB, 0, 1).OnComplete([&] { ++completions; });
    Step();
    engine.Destroy(a);
    b.RemoveComponent(groupB);  // the object stays, its group goes
    // These steps go past the one-second durations, so any tween still kept would have completed.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
    GameObject& go = engine.CreateObject("view");
    auto& group = go.AddComponent<CanvasGroup>();
    group.SetAlpha(0);
    int completions = 0;
    TweenId dropped = tweens.Fade(group, 1, 1).OnComplete([&] { ++completions; }).Id();
    tweens.Kill(dropped);
    EXPECT_FALSE(tweens.IsActive(dropped));
    Step();
    EXPECT_EQ(group.Alpha(), 0.0f);

    TweenId finished = tweens.Fade(group, 0.5f, 1).OnComplete([&] { ++completions; }).Id();
    // With true, the end value is set and the callback runs inside Kill itself, without a step.
    tweens.Kill(finished, true);
    EXPECT_EQ(group.Alpha(), 0.5f);
    EXPECT_EQ(completions, 1);
    tweens.Kill(finished, true);  // stale id: nothing
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ATweenMadeByACompletionWaitsForTheNextFrame) {
    GameObject& go = engine.CreateObject("view");
    auto& group = go.AddComponent<CanvasGroup>();
    std::vector<uint64_t> frames;
    tweens.DelayedCall(0, [&] {
        frames.push_back(engine.Time().FrameCount);
        // This fade has zero duration, so it would finish in the same frame if the running pass
        // picked up new tweens. The frame numbers show that it waits for the next one.
        tweens.Fade(group, 0, 0).OnComplete([&] { frames.push_back(engine.Time().FrameCount); });
    });
    Step();
    Step();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST(TweenSystemTest, MadeOnceAndFreedWithItsEngine) {
    for (int round = 0; round < 2; ++round) {
        // A new engine (often at the old one's address) starts without a tween system.
        Engine engine;
        EXPECT_EQ(Tweens::Find(engine), nullptr);
        Tweens& first = Tweens::Of(engine);
        // Asking again returns the same system, so separate callers share one set of tweens.
        EXPECT_EQ(&Tweens::Of(engine), &first);
        EXPECT_EQ(Tweens::Find(engine), &first);
        GameObject& go = engine.CreateObject("view");
        // Lasts a second but gets only one quarter-second step, so the engine is destroyed with
        // this tween still running.
        first.Fade(go.AddComponent<CanvasGroup>(), 0, 1);
        engine.Step(0.25f);
    }
}

}  // namespace
}  // namespace upshot
