// The angle, circle and nearest-point helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/util/MathHelper.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

// Checks the math helpers against hand-worked values: signed angles, clamping and snapping, turns
// about z, points on circles, remapping and nearest-point search. Vectors are compared component
// by component within kEps, while some angle checks pass a wider tolerance of their own.
// MoveInCircle takes its time step from the engine and the object form of GetClosest needs objects
// to measure, so those two tests create an Engine first.
constexpr float kEps = 1e-4f;

void ExpectVec(Vec3 expected, Vec3 actual) {
    EXPECT_NEAR(expected.x, actual.x, kEps);
    EXPECT_NEAR(expected.y, actual.y, kEps);
    EXPECT_NEAR(expected.z, actual.z, kEps);
}

/// The signed z angle, in degrees, that a rotation gives to +x.
float ZAngleOf(Quat q) {
    Vec3 x = q * Vec3(1, 0, 0);
    return glm::degrees(std::atan2(x.y, x.x));
}

TEST(MathHelperTest, AngleBetweenIsSignedByTheVerticalOrder) {
    // The direction from a to b is measured against +x and is negative when b lies lower. From (1,
    // 1) to (0, 0) it is (-1, -1), 135 degrees away and downward, so -135. The last case is
    // atan(0.01) = 0.573 degrees short of 180.
    struct Case {
        Vec2 a, b;
        float expected;
    } cases[] = {
        {{0, 0}, {1, 0}, 0},
        {{0, 0}, {0, 1}, 90},
        {{0, 0}, {0, -1}, -90},
        {{0, 0}, {-1, 0}, 180},
        {{2, 3}, {2, 3}, 0},
        {{1, 1}, {0, 0}, -135},
        {{0, 0}, {-1, 1e-2f}, 179.427f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, MathHelper::AngleBetween(c.a, c.b), 2e-3f) << c.b.x << "," << c.b.y;
}

TEST(MathHelperTest, AngleBetween3DMeasuresXYAndTakesTheSignFromZ) {
    // Both directions are (0, 1) in xy, 90 degrees from +x; only z, 5 or -5, tells them apart.
    EXPECT_NEAR(90, MathHelper::AngleBetween3D(Vec3(0), Vec3(0, 1, 5)), kEps);
    EXPECT_NEAR(-90, MathHelper::AngleBetween3D(Vec3(0), Vec3(0, 1, -5)), kEps);
    EXPECT_NEAR(0, MathHelper::AngleBetween3D(Vec3(1, 2, 3), Vec3(1, 2, 3)), kEps);
    // Only a z difference: the measured direction is empty.
    EXPECT_NEAR(0, MathHelper::AngleBetween3D(Vec3(0), Vec3(0, 0, -1)), kEps);
}

TEST(MathHelperTest, NormalizeAndClampAngle) {
    // Whole turns are added or taken off until the angle lies in [0, 360): -725 + 3 * 360 = 355.
    // Exact turns give 0, not 360.
    struct Case {
        float in, expected;
    } normalize[] = {{-30, 330}, {720, 0}, {360, 0}, {-360, 0}, {45, 45}, {-725, 355}};
    for (const Case& c : normalize)
        EXPECT_NEAR(c.expected, MathHelper::NormalizeAngle(c.in), kEps) << c.in;

    // The window moves by whole turns towards the angle before clamping. For 350 with limits 100
    // and 170 it moves one turn up to [460, 530], so the result is 460; 90 with limits -45 and 45
    // needs no move and gives 45.
    struct ClampCase {
        float angle, min, max, expected;
    } clamp[] = {
        {350, -45, 45, 350},  // window [315, 405]
        {300, -45, 45, 315},
        {90, -45, 45, 45},
        {-10, -45, 45, -10},
        {-100, -45, 45, -45},
        {600, -45, 45, 675},  // two turns up: window [675, 765]
        {710, -45, 45, 710},
        {100, 90, 180, 100},
        {-350, -45, 45, -350},
        {-600, -45, 45, -675},  // window [-765, -675]
        {350, 100, 170, 460},
        {-350, 100, 170, -260},
        // Near the end of the int range the window's floats are 128 apart: the same rounding.
        {2e9f, -45, 45, 2000000128.0f},
        {-2e9f, 100, 170, -2e9f},
        // Far beyond it, up to the largest floats: the window still holds the angle's turn.
        {3e9f, -45, 45, 3000000256.0f},
        {1e10f, -45, 45, 1e10f},
        {-1e10f, 100, 170, -1e10f},
        {std::numeric_limits<float>::max(), -45, 45, std::numeric_limits<float>::max()},
        {std::numeric_limits<float>::lowest(), -45, 45, std::numeric_limits<float>::lowest()},
    };
    // For the huge angles kEps is far smaller than the gap between neighbouring floats, so those
    // cases must match exactly.
    for (const ClampCase& c : clamp)
        EXPECT_NEAR(c.expected, MathHelper::ClampAngle(c.angle, c.min, c.max), kEps) << c.angle;
}

TEST(MathHelperTest, RoundRotation2DSnapsTheZAngleAndDropsXAndY) {
    auto about = [](Vec3 deg) { return QuatFromEulerDegrees(deg); };
    // Either side of the midpoint: 44 / 90 = 0.49 rounds to 0, and 46 / 90 = 0.51 rounds to 1,
    // which is 90 degrees.
    EXPECT_NEAR(0, ZAngleOf(MathHelper::RoundRotation2D(about({0, 0, 44}), 90)), kEps);
    EXPECT_NEAR(90, ZAngleOf(MathHelper::RoundRotation2D(about({0, 0, 46}), 90)), kEps);
    // A tie goes up.
    EXPECT_NEAR(90, ZAngleOf(MathHelper::RoundRotation2D(about({0, 0, 45}), 90)), 1e-3f);
    // Negative angles are taken in [0, 360): -30 is 330, which snaps to 360 (= 0).
    EXPECT_NEAR(0, ZAngleOf(MathHelper::RoundRotation2D(about({0, 0, -30}), 90)), 1e-3f);
    // 265 / 45 = 5.89 rounds to 6, so 270 degrees, which atan2 in ZAngleOf reports as -90.
    EXPECT_NEAR(-90, ZAngleOf(MathHelper::RoundRotation2D(about({0, 0, 265}), 45)), 1e-3f);

    Quat tilted = MathHelper::RoundRotation2D(about({20, 30, 100}), 10);
    // The z axis is left where it was, so the tilt about x and y is gone. The z angle of 100 is
    // already a multiple of 10 and is kept.
    ExpectVec(Vec3(0, 0, 1), tilted * Vec3(0, 0, 1));
    EXPECT_NEAR(100, ZAngleOf(tilted), 1e-3f);
}

TEST(MathHelperTest, PerpendicularsAndRotationsTurnAboutZ) {
    // With true the vector turns a quarter clockwise, with false a quarter counter-clockwise.
    ExpectVec({0, -1, 0}, MathHelper::PerpendicularVector2D({1, 0, 0}, true));
    ExpectVec({-1, 0, 0}, MathHelper::PerpendicularVector2D({0, 1, 0}, false));
    // The turn keeps the length, here 2, and in the next case the z part, 7.
    ExpectVec({0, 2, 0}, MathHelper::RotateDirectionByAngle({2, 0, 0}, 90));
    ExpectVec({-1, 0, 7}, MathHelper::RotateDirectionByAngle({1, 0, 7}, 180));

    // +y of the result points from target to from.
    Quat q = MathHelper::LookAt2D({1, 1, 0}, {1, 3, 0});
    ExpectVec({0, -1, 0}, q * Vec3(0, 1, 0));
    q = MathHelper::LookAt2D({5, 0, 0}, {0, 0, 0});
    ExpectVec({1, 0, 0}, q * Vec3(0, 1, 0));
}

TEST(MathHelperTest, CirclesAndRemap) {
    // Angles are in radians, seen from the first point: the offset (0, 3) is a quarter turn. The
    // 3D form measures in x and z and ignores y, so (0, -2) gives -pi / 2.
    EXPECT_NEAR(M_PI / 2, MathHelper::AngleOnCircle({1, 1}, {1, 4}), kEps);
    EXPECT_NEAR(-M_PI / 2, MathHelper::AngleOnCircle3D({0, 9, 0}, {0, -3, -2}), kEps);
    // With no radius given, the point lies 1 away from the centre. The 2D form returns z as 0 and
    // the 3D form returns y as 0, whatever the centre holds there.
    ExpectVec({1, 3, 0}, MathHelper::PointOnCircle({1, 2, 5}, float(M_PI / 2)));
    ExpectVec({0, 0, 5}, MathHelper::PointOnCircle3D({-1, 2, 5}, 0));
    // The two angles add up to pi / 2, so the point lies 1 along z from the centre: 5 + 1 = 6.
    ExpectVec({1, 0, 6},
              MathHelper::MoveInCircleByAngle3D({1, 7, 5}, 0.5f, float(M_PI / 2) - 0.5f));
    // Length and y are dropped.
    ExpectVec({0, 0, 1}, MathHelper::RotateByAngle({3, 9, 0}, float(M_PI / 2)));

    // Halfway through 0 to 1 is 50 + 0.5 * 50 = 75; an input of 2 runs past the end to 50 + 2 * 50
    // = 150.
    EXPECT_NEAR(75, MathHelper::Remap(0.5f, 0, 1, 50, 100), kEps);
    EXPECT_NEAR(150, MathHelper::Remap(2, 0, 1, 50, 100), kEps);  // not clamped
    // An input range of zero width divides by 0, giving infinity. Likewise two equal points have
    // no direction and give NaN, so a caller must rule out both cases first.
    EXPECT_TRUE(std::isinf(MathHelper::Remap(1, 2, 2, 0, 1)));
    EXPECT_TRUE(std::isnan(MathHelper::DirectionTo({1, 1, 1}, {1, 1, 1}).x));
    ExpectVec({0, 0.6f, 0.8f}, MathHelper::DirectionTo({1, 0, 0}, {1, 3, 4}));
}

TEST(MathHelperTest, MoveInCircleAdvancesByTheFrameTime) {
    Engine engine;
    engine.Step(0.5f);
    // pi / 2 rad/s for half a second from angle 0: an eighth of a turn; z stays 0.
    float r = std::sqrt(2.0f);
    // An eighth of a turn at radius sqrt(2) is 1 across and 1 up, so (10 + 1, 0 + 1). The last
    // argument reverses the direction, which turns y into -1.
    ExpectVec({11, 1, 0}, MathHelper::MoveInCircle({10, 0, 9}, r, 0, float(M_PI / 2), false));
    ExpectVec({11, -1, 0}, MathHelper::MoveInCircle({10, 0, 9}, r, 0, float(M_PI / 2), true));
}

TEST(MathHelperTest, GetClosestPrefersTheEarlierOfEqualsAndHonoursTheLimit) {
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    GameObject& b = engine.CreateObject("b");
    GameObject& c = engine.CreateObject("c");
    a.GetTransform().SetPosition({2, 0, 0});
    b.GetTransform().SetPosition({-2, 0, 0});
    c.GetTransform().SetPosition({0, 3, 0});
    // The farthest object comes first and a null second, so the search must pass over nulls and
    // not settle for the first entry.
    std::vector<GameObject*> objects{&c, nullptr, &a, &b};

    // a and b are both 2 away and a is listed earlier. From x = -0.1 the distances are 2.1 and
    // 1.9, so b wins although it comes later.
    EXPECT_EQ(&a, MathHelper::GetClosest(Vec3(0), objects, 10));
    EXPECT_EQ(&b, MathHelper::GetClosest(Vec3(-0.1f, 0, 0), objects, 10));
    // Strictly closer than the limit.
    EXPECT_EQ(nullptr, MathHelper::GetClosest(Vec3(0), objects, 2));
    EXPECT_EQ(nullptr, MathHelper::GetClosest(Vec3(0), std::vector<GameObject*>{}, 10));

    std::vector<Vec3> points{{0, 5, 0}, {1, 0, 0}, {-1, 0, 0}};
    ExpectVec({1, 0, 0}, MathHelper::GetClosest(Vec3(0), points));
    Vec3 none = MathHelper::GetClosest(Vec3(0), std::vector<Vec3>{});
    // Compared exactly because infinity minus infinity is NaN, which no tolerance accepts. An
    // empty list thus gives a point that callers can tell from a real one.
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), none.x);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), none.y);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), none.z);
}

}  // namespace
}  // namespace upshot
