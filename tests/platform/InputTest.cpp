// The input queue: edges of the primary pointer and keys last one frame each.

#include <gtest/gtest.h>

#include "platform/Engine.h"

namespace upshot {
namespace {

TEST(InputTest, PressHoldReleaseEachShowForTheirFrames) {
    Engine engine;
    engine.InputEvents().PointerDown({10, 20});
    engine.Step(0.1f);
    EXPECT_TRUE(engine.Input().PointerPressed);
    EXPECT_TRUE(engine.Input().PointerHeld);
    EXPECT_EQ(engine.Input().PointerPosition, Vec2(10, 20));

    engine.InputEvents().PointerMove({30, 40});
    engine.Step(0.1f);
    EXPECT_FALSE(engine.Input().PointerPressed);
    EXPECT_TRUE(engine.Input().PointerHeld);
    EXPECT_EQ(engine.Input().PointerPosition, Vec2(30, 40));

    engine.InputEvents().PointerUp({30, 40});
    engine.Step(0.1f);
    EXPECT_TRUE(engine.Input().PointerReleased);
    EXPECT_FALSE(engine.Input().PointerHeld);
    engine.Step(0.1f);
    EXPECT_FALSE(engine.Input().PointerReleased);
}

TEST(InputTest, TapWithinOneFrameReportsThePressThenTheRelease) {
    Engine engine;
    engine.InputEvents().PointerDown({1, 1});
    engine.InputEvents().PointerUp({1, 1});
    engine.Step(0.1f);
    EXPECT_TRUE(engine.Input().PointerPressed);
    EXPECT_TRUE(engine.Input().PointerHeld);
    EXPECT_FALSE(engine.Input().PointerReleased);
    engine.Step(0.1f);
    EXPECT_FALSE(engine.Input().PointerPressed);
    EXPECT_FALSE(engine.Input().PointerHeld);
    EXPECT_TRUE(engine.Input().PointerReleased);
}

TEST(InputTest, KeyPressLastsOneFrame) {
    Engine engine;
    engine.InputEvents().KeyDown(Key::Escape);
    engine.Step(0.1f);
    EXPECT_TRUE(engine.Input().KeyPressed(Key::Escape));
    EXPECT_FALSE(engine.Input().KeyPressed(Key::Back));
    engine.Step(0.1f);
    EXPECT_FALSE(engine.Input().KeyPressed(Key::Escape));
    EXPECT_EQ(KeyFromName("Back"), Key::Back);
    EXPECT_STREQ(KeyName(Key::F11), "F11");
    EXPECT_EQ(KeyFromName("nope"), Key::None);
}

}  // namespace
}  // namespace upshot
