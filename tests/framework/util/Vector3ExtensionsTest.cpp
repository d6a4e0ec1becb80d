// Rounding of vectors to cells, with and without hysteresis.

#include <gtest/gtest.h>

#include "framework/util/Vector3Extensions.h"

namespace upshot {
namespace {

// Rounds vectors to integer cells, first plainly and then with a margin that lets a coordinate
// keep its previous tile near a border, and checks two small vector helpers.
TEST(Vector3ExtensionsTest, RoundsHalvesToEven) {
    EXPECT_EQ(Int3(0, 2, -2), Vector3Extensions::RoundVector3ToInt({0.5f, 1.5f, -2.5f}));
    EXPECT_EQ(Int3(2, 0, -1), Vector3Extensions::RoundVector3ToInt({2.5f, -0.5f, -0.51f}));
}

TEST(Vector3ExtensionsTest, MinOffsetHoldsThePreviousTileOnXAndZOnly) {
    struct Case {
        Vec3 v;
        Int3 previous;
        Int3 expected;
    } cases[] = {
        {{0.55f, 0, 0}, {0, 0, 0}, {0, 0, 0}},       {{0.65f, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {{-0.55f, 0, -0.55f}, {0, 0, 0}, {0, 0, 0}}, {{-0.65f, 0, -0.65f}, {0, 0, 0}, {-1, 0, -1}},
        {{0, 0.55f, 0.65f}, {0, 0, 0}, {0, 1, 1}},  // y has no hysteresis
        {{0.45f, 0, 0}, {1, 0, 0}, {1, 0, 0}},      // coming back from tile 1
        {{0.35f, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected,
                  Vector3Extensions::RoundVector3ToIntWithMinOffset(c.v, c.previous, 0.1f))
            << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST(Vector3ExtensionsTest, MidPointAndGroundPlane) {
    EXPECT_EQ(Vec3(1, -1, 2.5f), Vector3Extensions::GetMidPoint({0, 0, 5}, {2, -2, 0}));
    // The y component is dropped and z becomes the second coordinate.
    EXPECT_EQ(Vec2(1, 3), Vector3Extensions::ToXZ({1, 2, 3}));
}

}  // namespace
}  // namespace upshot
