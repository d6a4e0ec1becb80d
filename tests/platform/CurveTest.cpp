// Keyframed curves: Hermite segments with per-key tangents, clamping, steps and helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Curve.h"

namespace upshot {
namespace {

// Checks Curve::Evaluate against values worked out by hand, along with the key order and the
// Linear and Constant helpers. A key is written as time, value, incoming tangent, outgoing
// tangent; a segment uses the outgoing tangent of its left key and the incoming one of its right
// key. The numbers must stay finite and inside the key range whatever the time, so infinite
// tangents and a NaN time have tests of their own.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(CurveTest, HermiteSegmentsMatchHandComputedValues) {
    // value(s) = h00 v0 + h10 dt out0 + h01 v1 + h11 dt in1 with s the normalised time and
    // h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2.
    const Curve rising({{0, 0, 0, 2}, {2, 1, -1, 0}});
    const Curve easeInOut({{0, 0, 0, 0}, {1, 1, 0, 0}});
    const Curve threeKeys({{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 0, 0, 0}});
    // Starts at time 1 instead of 0, so an evaluation that forgot to subtract the segment's start
    // time would fail.
    const Curve offset({{1, 1, 0, 0.5f}, {2, 3, 4, 0}});
    struct Case {
        const char* name;
        const Curve* curve;
        float time;
        float expected;
    };
    const Case cases[] = {
        // s = 0.5: 0.125 * 2 * 2 + 0.5 * 1 - 0.125 * 2 * -1
        {"rising, middle", &rising, 1.0f, 1.25f},
        // s = 0.25: 0.140625 * 4 + 0.15625 + 0.046875 * 2
        {"rising, first quarter", &rising, 0.5f, 0.8125f},
        {"ease in-out, quarter", &easeInOut, 0.25f, 0.15625f},
        {"ease in-out, middle", &easeInOut, 0.5f, 0.5f},
        {"three keys, second segment", &threeKeys, 2.0f, 0.5f},
        {"three keys, on the middle key", &threeKeys, 1.0f, 1.0f},
        // s = 0.5, dt = 1: 0.5 * 1 + 0.125 * 0.5 + 0.5 * 3 - 0.125 * 4
        {"offset keys", &offset, 1.5f, 1.5625f},
        {"on the first key", &rising, 0.0f, 0.0f},
        {"on the last key", &rising, 2.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.expected, 1e-6f) << c.name;
}

TEST(CurveTest, HoldsTheEndValuesOutsideTheKeys) {
    // The steep tangents of 10 would carry the value far away if the curve were extended past its
    // keys.
    const Curve curve({{0.2f, 3, 10, 10}, {0.8f, -1, 10, 10}});
    EXPECT_FLOAT_EQ(curve.Evaluate(-5), 3);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.1f), 3);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.9f), -1);
    EXPECT_FLOAT_EQ(curve.Evaluate(100), -1);
}

TEST(CurveTest, InfiniteTangentMakesAStep) {
    // An infinite tangent on either side of the segment, of either sign, is enough. Put into the
    // formula it would give NaN at the first key, where 0 is multiplied by infinity.
    for (const Curve& step :
         {Curve({{0, 1, 0, kInf}, {1, 5, 0, 0}}), Curve({{0, 1, 0, 0}, {1, 5, -kInf, 0}})}) {
        EXPECT_FLOAT_EQ(step.Evaluate(0.0f), 1);
        EXPECT_FLOAT_EQ(step.Evaluate(0.5f), 1);
        EXPECT_FLOAT_EQ(step.Evaluate(0.999f), 1);
        EXPECT_FLOAT_EQ(step.Evaluate(1.0f), 5);
    }
}

TEST(CurveTest, KeysAreSortedByTime) {
    const Curve curve({{1, 1, 0, 0}, {0, 0, 0, 0}});
    ASSERT_EQ(curve.Keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Keys()[0].Time, 0);
    // The same value as the ease in-out curve at a quarter, so the keys were swapped together with
    // their values.
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.15625f, 1e-6f);
}

TEST(CurveTest, LinearAndConstantHelpers) {
    // Start time, start value, end time, end value: the slope is (10 - 2) / 4 = 2, which gives 2 +
    // 1 * 2 = 4 at time 1.
    const Curve line = Curve::Linear(0, 2, 4, 10);
    EXPECT_FLOAT_EQ(line.Evaluate(1), 4);
    EXPECT_FLOAT_EQ(line.Evaluate(3), 8);
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 2);
    EXPECT_FLOAT_EQ(line.Evaluate(5), 10);
    const Curve down = Curve::Linear(0, 1, 1, 0);
    EXPECT_FLOAT_EQ(down.Evaluate(0.25f), 0.75f);

    const Curve constant = Curve::Constant(3);
    for (float t : {-10.0f, 0.0f, 0.5f, 10.0f}) EXPECT_FLOAT_EQ(constant.Evaluate(t), 3);
    EXPECT_FLOAT_EQ(Curve().Evaluate(0.5f), 0);
    EXPECT_TRUE(Curve().Empty());
}

TEST(CurveTest, NotANumberTimeGivesTheFirstValueInsteadOfReadingPastTheKeys) {
    const Curve curve({{0, 2, 0, 0}, {1, 7, 0, 0}});
    // Ordered comparisons with NaN are false, so it counts neither as before the first key nor as
    // after the last.
    EXPECT_FLOAT_EQ(curve.Evaluate(std::nanf("")), 2);
}

}  // namespace
}  // namespace upshot
