// The scale fades: timing on unscaled real time, strength, one fade at a time, the end steps.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "effects/AbstractValueAnimator.h"
#include "effects/ScaleAnimator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace upshot {
namespace {

constexpr float kFrame = 0.125f;  // exact in binary, so fade ends fall on known frames
const Vec3 kInitialScale(2, 3, 4);

/// Hands out scripted fractions of [a, b].
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<float>* fractions) : _fractions(fractions) {}
    int NextInt(int a, int) override { return a; }
    float NextFloat(float a, float b) override {
        if (_fractions->empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return a;
        }
        const float u = _fractions->front();
        _fractions->pop_front();
        return a + (b - a) * u;
    }

private:
    std::deque<float>* _fractions;
};

/// Writes down every value the base class applies.
class RecordingAnimator : public Cloneable<RecordingAnimator, AbstractValueAnimator> {
public:
    struct Call {
        bool fadeIn;
        float value;
    };
    std::vector<Call> calls;
    bool Fading() const { return bool(m_spawnAnimationCoroutine); }

protected:
    void ApplyFadeIn(float value) override { calls.push_back({true, value}); }
    void ApplyFadeOut(float value) override { calls.push_back({false, value}); }
};

/// A scale animator whose fade handle the test can see.
class ProbedScaleAnimator : public Cloneable<ProbedScaleAnimator, ScaleAnimator> {
public:
    bool Fading() const { return bool(m_spawnAnimationCoroutine); }
};

class ValueAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { EffectsRandom::SetSource(std::make_unique<ScriptedRandom>(&draws)); }
    void TearDown() override {
        EffectsRandom::SetSource(nullptr);
        EXPECT_TRUE(draws.empty()) << "fewer draws than scripted";
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }

    /// Linear curves 0 → 1, one second, no random part.
    template <class T>
    T& Setup(T& animator) {
        animator.FadeInCurve = Curve::Linear(0, 0, 1, 1);
        animator.FadeOutCurve = Curve::Linear(0, 0, 1, 1);
        animator.Duration = 1;
        animator.RandomVariation = 0;
        return animator;
    }
    RecordingAnimator& Recorder() {
        return Setup(engine.CreateObject("recorder").AddComponent<RecordingAnimator>());
    }
    /// A cube at kInitialScale; the animator records that scale when it is added.
    ProbedScaleAnimator& Cube() {
        GameObject& go = engine.CreateObject("cube");
        go.GetTransform().SetLocalScale(kInitialScale);
        return Setup(go.AddComponent<ProbedScaleAnimator>());
    }
    static Vec3 Scale(const ScaleAnimator& a) { return a.GetTransform().LocalScale(); }
    size_t Routines() { return engine.Routines().RunningRoutines(); }

    std::deque<float> draws;
    Engine engine;
    LogCapture log;
};

void ExpectScale(Vec3 actual, Vec3 expected) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "axis " << i;
}

TEST_F(ValueAnimatorTest, FadeInFollowsTheCurveInUnscaledTimeAndEndsAtOne) {
    engine.SetTimeScale(0);  // game time stands still; the fade must not
    draws = {0.7f};
    RecordingAnimator& a = Recorder();
    a.RandomVariation = 0;  // the draw is still made, once

    a.FadeIn(1);
    ASSERT_EQ(a.calls.size(), 1u);  // the first step runs inside the call
    EXPECT_TRUE(a.Fading());
    Step(7);
    ASSERT_EQ(a.calls.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_TRUE(a.calls[k].fadeIn);
        EXPECT_NEAR(a.calls[k].value, float(k) * kFrame, 1e-6f) << "frame " << k;
    }
    Step();  // now == end
    ASSERT_EQ(a.calls.size(), 9u);
    EXPECT_EQ(a.calls.back().value, 1.0f);
    EXPECT_FALSE(a.Fading());
    EXPECT_EQ(Routines(), 0u);
    Step(3);
    EXPECT_EQ(a.calls.size(), 9u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ValueAnimatorTest, EachFadeDrawsItsLengthOnceWithinTheRandomVariation) {
    struct Case {
        bool fadeIn;
        float draw;
        int frames;  // Duration 1 + draw × 0.5, in frames of 1/8 s
    };
    const Case cases[] = {{false, 0.0f, 8}, {false, 0.5f, 10}, {true, 1.0f, 12}, {true, 0.25f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw);
        draws = {c.draw};
        RecordingAnimator& a = Recorder();
        a.RandomVariation = 0.5f;
        const uint64_t before = EffectsRandom::DrawCount();
        c.fadeIn ? a.FadeIn(1) : a.FadeOut();
        for (int k = 1; k < c.frames; ++k) Step();
        EXPECT_TRUE(a.Fading());
        // Progress is the elapsed share of this fade's own length.
        EXPECT_NEAR(a.calls.back().value, float(c.frames - 1) / float(c.frames), 1e-5f);
        Step();
        EXPECT_FALSE(a.Fading());
        EXPECT_EQ(a.calls.back().value, 1.0f);
        EXPECT_EQ(EffectsRandom::DrawCount() - before, 1u);
    }
}

TEST_F(ValueAnimatorTest, ZeroLengthFadeAppliesTheFinalValueInsideTheCall) {
    draws = {0.5f, 0.5f};
    RecordingAnimator& a = Recorder();
    a.Duration = 0;
    a.FadeIn(1);
    a.FadeOut();
    ASSERT_EQ(a.calls.size(), 2u);  // no curve value in between
    EXPECT_TRUE(a.calls[0].fadeIn);
    EXPECT_EQ(a.calls[0].value, 1.0f);
    EXPECT_FALSE(a.calls[1].fadeIn);
    EXPECT_EQ(a.calls[1].value, 1.0f);
    EXPECT_FALSE(a.Fading());
    EXPECT_EQ(Routines(), 0u);

    // On a cube: hidden at once, and gone at the end of the frame.
    draws = {0.5f};
    ProbedScaleAnimator& cube = Cube();
    cube.Duration = 0;
    cube.DestroyAfterFadeOut = true;
    const ObjectId id = cube.GetGameObject().Id();
    cube.FadeOut();
    EXPECT_EQ(Scale(cube), Vec3(0));
    EXPECT_FALSE(cube.GetGameObject().ActiveSelf());
    Step();
    EXPECT_EQ(engine.Resolve(id), nullptr);
}

TEST_F(ValueAnimatorTest, StrengthBlendsFromOneTowardsTheCurve) {
    struct Case {
        float factor, scale;
        float first;  // multiplier at the start of a 0 → 1 curve
    };
    const Case cases[] = {
        {1, 1, 0}, {1, 0.33f, 0.67f}, {0.5f, 0.66f, 0.67f}, {1, 0, 1}, {2, 1, 0}, {-1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " scale " << c.scale);
        draws = {0};
        ProbedScaleAnimator& cube = Cube();
        cube.Factor = c.factor;
        cube.FadeIn(c.scale);
        ExpectScale(Scale(cube), kInitialScale * c.first);
        Step(4);  // halfway: the curve gives 0.5
        ExpectScale(Scale(cube), kInitialScale * (c.first + (1 - c.first) * 0.5f));
        Step(4);
        EXPECT_EQ(Scale(cube), kInitialScale);
        EXPECT_FALSE(cube.Fading());
    }
}

TEST_F(ValueAnimatorTest, ZeroStrengthFadeStillEndsAndHandsOverToTheFadeOut) {
    draws = {0, 0};
    RecordingAnimator& a = Recorder();
    a.AutoFadeOut = true;
    a.FadeIn(0);
    Step(7);
    ASSERT_EQ(a.calls.size(), 8u);
    for (const auto& call : a.calls) EXPECT_EQ(call.value, 1.0f);
    Step();
    // The fade-in's end and the fade-out's first step, in the same frame.
    ASSERT_EQ(a.calls.size(), 10u);
    EXPECT_TRUE(a.calls[8].fadeIn);
    EXPECT_FALSE(a.calls[9].fadeIn);
    EXPECT_EQ(a.calls[9].value, 0.0f);
    EXPECT_TRUE(a.Fading());
    EXPECT_EQ(Routines(), 1u);
}

TEST_F(ValueAnimatorTest, FadeOutDuringFadeInRestartsFromTheRecordedScale) {
    draws = {0, 0};
    ProbedScaleAnimator& cube = Cube();
    cube.FadeIn(1);
    Step(4);
    ExpectScale(Scale(cube), kInitialScale * 0.5f);

    cube.FadeOut();  // the fade-out curve starts at 0: back to full size, no blending
    EXPECT_EQ(Scale(cube), kInitialScale);
    EXPECT_EQ(Routines(), 1u);
    Step(4);
    ExpectScale(Scale(cube), kInitialScale * 0.5f);
    Step(4);
    EXPECT_EQ(Scale(cube), Vec3(0));
    EXPECT_FALSE(cube.GetGameObject().ActiveSelf());
    EXPECT_FALSE(cube.Fading());
}

TEST_F(ValueAnimatorTest, StopLeavesTheScaleWhereItIs) {
    draws = {0};
    ProbedScaleAnimator& cube = Cube();
    cube.FadeIn(1);
    Step(2);
    cube.Stop();
    EXPECT_FALSE(cube.Fading());
    EXPECT_EQ(Routines(), 0u);
    Step(10);
    ExpectScale(Scale(cube), kInitialScale * 0.25f);
    cube.Stop();  // harmless without a fade
}

TEST_F(ValueAnimatorTest, CurveValuesOutsideTheRangeAreClampedOnlyWhenFadingOut) {
    struct Case {
        const char* name;
        bool fadeIn;
        float curve;
        float multiplier;  // of the recorded scale
        bool active;
    };
    const float tiny = 4.8e-7f;  // within the tolerance of 1
    const float small = 2e-6f;   // outside it
    const Case cases[] = {
        {"in overshoot", true, 1.5f, 1.5f, true},
        {"in below zero", true, -0.5f, -0.5f, true},
        {"in near one snaps", true, 1 + tiny, 1, true},
        {"in just off one", true, 1 + small, 1 + small, true},
        {"out below zero", false, -0.5f, 1, true},
        {"out past one", false, 1.5f, 0, true},
        {"out partway", false, 0.25f, 0.75f, true},
        {"out near one hides", false, 1 - tiny, 0, false},
        {"out just off one", false, 1 - small, 1 - (1 - small), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws = {0};
        ProbedScaleAnimator& cube = Cube();
        cube.FadeInCurve = Curve::Constant(c.curve);
        cube.FadeOutCurve = Curve::Constant(c.curve);
        c.fadeIn ? cube.FadeIn(1) : cube.FadeOut();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Scale(cube)[i], kInitialScale[i] * c.multiplier);
        EXPECT_EQ(cube.GetGameObject().ActiveSelf(), c.active);
    }
}

TEST_F(ValueAnimatorTest, SelfRemovingPopIsDestroyedAfterItsFadeOut) {
    draws = {0, 0};
    ProbedScaleAnimator& cube = Cube();
    cube.Duration = 0.5f;
    cube.AutoFadeOut = true;
    cube.DestroyAfterFadeOut = true;
    const ObjectId id = cube.GetGameObject().Id();
    cube.FadeIn(1);
    Step(4);  // fade-in ends, fade-out starts from full size
    EXPECT_EQ(Scale(cube), kInitialScale);
    Step(3);
    ASSERT_NE(engine.Resolve(id), nullptr);
    EXPECT_TRUE(cube.GetGameObject().ActiveSelf());
    ExpectScale(Scale(cube), kInitialScale * 0.25f);
    Step();  // hiding deactivates the object inside the fade's own step; the destroy still runs
    EXPECT_EQ(engine.Resolve(id), nullptr);
    EXPECT_EQ(Routines(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ValueAnimatorTest, ZeroLengthFadeInKeepsTheHandleOfTheFadeOutItStarted) {
    draws = {0, 0.5f};  // fade-in: 0 s; fade-out: 0.5 s
    ProbedScaleAnimator& cube = Cube();
    cube.Duration = 0;
    cube.RandomVariation = 1;
    cube.AutoFadeOut = true;
    cube.FadeIn(1);
    EXPECT_TRUE(cube.Fading());
    Step(2);
    cube.Stop();
    EXPECT_EQ(Routines(), 0u);
    Step(4);
    ExpectScale(Scale(cube), kInitialScale * 0.5f);
    EXPECT_TRUE(cube.GetGameObject().ActiveSelf());
}

TEST_F(ValueAnimatorTest, FadeInShowsAnInactiveObjectWithTheCallersStrength) {
    draws = {0};
    ProbedScaleAnimator& cube = Cube();
    cube.PlayOnEnabled = true;
    cube.GetGameObject().SetActive(false);
    cube.FadeIn(0.5f);
    EXPECT_TRUE(cube.GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(Routines(), 1u);  // one fade, one draw: the enable hook did not start another
    ExpectScale(Scale(cube), kInitialScale * 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ValueAnimatorTest, PlayOnEnabledReplaysTheFadeInOnEveryEnable) {
    draws = {0};
    GameObject& go = engine.CreateObject("cube");
    go.SetActive(false);
    go.GetTransform().SetLocalScale(kInitialScale);
    auto& cube = Setup(go.AddComponent<ProbedScaleAnimator>());
    cube.PlayOnEnabled = true;
    go.SetActive(true);
    EXPECT_EQ(Scale(cube), Vec3(0));
    EXPECT_TRUE(cube.Fading());
    Step(8);
    EXPECT_EQ(Scale(cube), kInitialScale);

    draws = {0};
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(Scale(cube), Vec3(0));
    Step(4);
    ExpectScale(Scale(cube), kInitialScale * 0.5f);
}

TEST_F(ValueAnimatorTest, CopyAndRemovalDoNotLeaveFadesBehind) {
    draws = {0};
    ProbedScaleAnimator& cube = Cube();
    cube.FadeIn(1);
    Step(2);

    // The copy does not own the original's fade: stopping it leaves the original running.
    GameObject& copy = engine.Instantiate(cube.GetGameObject(), nullptr, Vec3(0), Quat(1, 0, 0, 0));
    auto* copied = copy.GetComponent<ProbedScaleAnimator>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->Fading());
    copied->Stop();
    EXPECT_EQ(Routines(), 1u);
    Step(2);
    ExpectScale(Scale(cube), kInitialScale * 0.5f);

    // Removing the animator ends its fade with it.
    cube.GetGameObject().RemoveComponent(cube);
    EXPECT_EQ(Routines(), 0u);
    Step(8);
}

}  // namespace
}  // namespace upshot
