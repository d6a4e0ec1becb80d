// The input queue: edges of the primary pointer and keys last one frame each.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"

namespace upshot {
namespace {

TEST(InputTest, PressHoldReleaseEachShowForTheirFrames) {
    Engine engine;
    // The event waits in the queue until Step, so each group below queues one event, steps once
    // and then reads the resulting frame.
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
    // PointerHeld falls in the same frame that PointerReleased rises. The empty Step after it
    // shows that the release edge clears without a further event.
    EXPECT_TRUE(engine.Input().PointerReleased);
    EXPECT_FALSE(engine.Input().PointerHeld);
    engine.Step(0.1f);
    EXPECT_FALSE(engine.Input().PointerReleased);
}

TEST(InputTest, TapWithinOneFrameReportsThePressThenTheRelease) {
    Engine engine;
    engine.InputEvents().PointerDown({1, 1});
    engine.InputEvents().PointerUp({1, 1});
    // Both events are queued before one Step, yet this frame shows just the press, with the
    // pointer still held. The release waits for the second Step, so code that polls once a frame
    // sees a full press before its release instead of both edges together.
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
    // Names map to keys and back, and an unknown name gives Key::None instead of an error.
    EXPECT_EQ(KeyFromName("Back"), Key::Back);
    EXPECT_STREQ(KeyName(Key::F11), "F11");
    EXPECT_EQ(KeyFromName("nope"), Key::None);
}

TEST(InputTest, EveryPointerSampleOfAFrameIsKeptInOrder) {
    using Path = std::vector<Vec2>;
    struct Frame {
        std::vector<std::pair<char, Vec2>> events;  ///< d(own), m(ove), u(p)
        Path path;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // In the second case frame 0 gets down, move and up, and its path holds all three points.
    // Frame 1 has no events but still has the path {3, 3}, because the release is shown there.
    const Case cases[] = {
        {"a press and moves in one frame, the press first",
         {{{{'d', {1, 1}}, {'m', {2, 2}}, {'m', {3, 3}}}, {{1, 1}, {2, 2}, {3, 3}}},
          {{{'m', {4, 4}}, {'u', {5, 5}}}, {{4, 4}, {5, 5}}},
          {{}, {}}}},
        {"a whole stroke in one frame, its release in the next",
         {{{{'d', {1, 1}}, {'m', {2, 2}}, {'u', {3, 3}}}, {{1, 1}, {2, 2}, {3, 3}}},
          {{}, {{3, 3}}}}},
        {"moves without a button held leave no path",
         {{{{'m', {7, 7}}}, {}}, {{{'d', {8, 8}}}, {{8, 8}}}}},
        {"a second stroke in the frame drops the first one's samples",
         {{{{'d', {1, 1}}}, {{1, 1}}},
          {{{'m', {2, 2}}, {'u', {2, 2}}, {'d', {9, 9}}, {'m', {8, 8}}}, {{9, 9}, {8, 8}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps a held pointer from leaking into the next one. The
        // frames inside a case share it, since a stroke may span several.
        Engine engine;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (auto [kind, p] : c.frames[f].events) {
                if (kind == 'd') engine.InputEvents().PointerDown(p);
                if (kind == 'm') engine.InputEvents().PointerMove(p);
                if (kind == 'u') engine.InputEvents().PointerUp(p);
            }
            engine.Step(0.1f);
            EXPECT_EQ(engine.Input().PointerPath, c.frames[f].path) << "frame " << f;
        }
    }
}

TEST(InputTest, AFloodOfPointerEventsKeepsABoundedPathEndingAtTheLastPosition) {
    Engine engine;
    engine.InputEvents().PointerDown({0, 0});
    // With the press this queues 100001 samples for one frame, so most must be dropped to stay
    // within 1000. The first and last must survive for the stroke to keep its ends. A float holds
    // whole numbers up to 100000 exactly, so the comparison needs no tolerance.
    for (int i = 1; i <= 100000; ++i) engine.InputEvents().PointerMove({float(i), 0});
    engine.Step(0.1f);
    EXPECT_LE(engine.Input().PointerPath.size(), 1000u);
    EXPECT_EQ(engine.Input().PointerPath.front(), Vec2(0, 0));
    EXPECT_EQ(engine.Input().PointerPath.back(), Vec2(100000, 0));
}

}  // namespace
}  // namespace upshot
