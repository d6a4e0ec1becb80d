// SDL events into the engine's input: the primary pointer in view pixels, one source at a time.

#include <gtest/gtest.h>

#include "platform/sdl/EventTranslator.h"

namespace upshot::sdl {
namespace {

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

SDL_Event KeyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

/// A 960 x 540 window on a HiDPI drawable of twice the pixels: the 9:16 view is 608 x 1080
/// drawable pixels at x 656, between two bars.
class EventTranslatorTest : public ::testing::Test {
protected:
    EventTranslatorTest() { events.SetGeometry({960, 540}, render::Letterbox::Fit(1920, 1080)); }
    WindowAction Feed(const SDL_Event& e) { return events.Translate(e, queue); }
    EventTranslator events;
    InputQueue queue;
};

TEST_F(EventTranslatorTest, LeftButtonDrivesThePointerInViewPixelsFromTheBottomLeft) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 480, 270));  // window centre
    InputState s = queue.Snapshot();
    EXPECT_TRUE(s.PointerPressed);
    EXPECT_TRUE(s.PointerHeld);
    // Drawable (961, 541) from the top left: 305 into the view, 539 above its bottom.
    EXPECT_EQ(s.PointerPosition, Vec2(961 - 656, 1080 - 541));

    Feed(MouseMotion(330, 10));  // over the left bar: the drag goes on
    s = queue.Snapshot();
    EXPECT_TRUE(s.PointerHeld);
    EXPECT_EQ(s.PointerPosition, Vec2(661 - 656, 1080 - 21));

    Feed(MouseButton(SDL_MOUSEBUTTONUP, 330, 10));
    s = queue.Snapshot();
    EXPECT_TRUE(s.PointerReleased);
    EXPECT_FALSE(s.PointerHeld);
}

TEST_F(EventTranslatorTest, IgnoresPressesInTheBarsOtherButtonsAndMovesWithoutAPress) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 20, 270));  // left bar
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 480, 270, SDL_BUTTON_RIGHT));
    Feed(MouseMotion(480, 300));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 480, 270, SDL_BUTTON_RIGHT));
    const InputState s = queue.Snapshot();
    EXPECT_FALSE(s.PointerPressed);
    EXPECT_FALSE(s.PointerHeld);
    EXPECT_FALSE(s.PointerReleased);
    EXPECT_FALSE(events.PointerHeld());
}

TEST_F(EventTranslatorTest, AMouseMovesThePointerWithoutAButtonAFingerOnlyWhileItTouches) {
    Feed(MouseMotion(480, 270));  // window centre, no button
    InputState s = queue.Snapshot();
    EXPECT_EQ(s.PointerPosition, Vec2(961 - 656, 1080 - 541));
    EXPECT_FALSE(s.PointerPressed);
    EXPECT_FALSE(s.PointerHeld);
    EXPECT_FALSE(s.PointerReleased);

    Feed(MouseMotion(20, 10));  // over the left bar: the position still follows
    s = queue.Snapshot();
    EXPECT_EQ(s.PointerPosition, Vec2(41 - 656, 1080 - 21));
    EXPECT_FALSE(s.PointerHeld);

    // A finger that does not touch, and the mouse events made from touches, move nothing.
    Feed(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f));
    Feed(MouseMotion(480, 100, SDL_TOUCH_MOUSEID));
    s = queue.Snapshot();
    EXPECT_EQ(s.PointerPosition, Vec2(41 - 656, 1080 - 21));

    // While a finger is down the mouse does not take the pointer from it.
    Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Feed(MouseMotion(490, 280));
    s = queue.Snapshot();
    EXPECT_TRUE(s.PointerHeld);
    EXPECT_EQ(s.PointerPosition, Vec2(960 - 656, 540));
}

TEST_F(EventTranslatorTest, FirstFingerIsThePointerAndOtherFingersAreIgnored) {
    Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Feed(Finger(SDL_FINGERDOWN, 8, 0.45f, 0.2f));  // a second finger
    InputState s = queue.Snapshot();
    EXPECT_TRUE(s.PointerPressed);
    EXPECT_EQ(s.PointerPosition, Vec2(960 - 656, 540));

    Feed(Finger(SDL_FINGERMOTION, 8, 0.4f, 0.1f));
    Feed(Finger(SDL_FINGERUP, 8, 0.4f, 0.1f));
    s = queue.Snapshot();
    EXPECT_TRUE(s.PointerHeld);
    EXPECT_FALSE(s.PointerReleased);
    EXPECT_EQ(s.PointerPosition, Vec2(960 - 656, 540));

    Feed(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f));
    Feed(Finger(SDL_FINGERUP, 7, 0.5f, 0.25f));
    s = queue.Snapshot();
    EXPECT_TRUE(s.PointerReleased);
    EXPECT_EQ(s.PointerPosition, Vec2(960 - 656, 1080 - 270));
}

TEST_F(EventTranslatorTest, MouseEventsMadeFromTouchesDoNotPressTwice) {
    Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 480, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    Feed(MouseMotion(480, 100, SDL_TOUCH_MOUSEID));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 480, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    const InputState s = queue.Snapshot();
    EXPECT_TRUE(s.PointerHeld);
    EXPECT_FALSE(s.PointerReleased);
    EXPECT_EQ(s.PointerPosition, Vec2(960 - 656, 540));
}

TEST_F(EventTranslatorTest, LosingFocusPausesAndEndsAHeldDragWhereItWas) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 480, 270));
    Feed(MouseMotion(490, 280));
    queue.Snapshot();
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST)), WindowAction::Pause);
    InputState s = queue.Snapshot();
    EXPECT_TRUE(s.PointerReleased);
    EXPECT_EQ(s.PointerPosition, Vec2(981 - 656, 1080 - 561));
    // The button coming up later, after the pause, releases nothing more.
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 490, 280));
    s = queue.Snapshot();
    EXPECT_FALSE(s.PointerReleased);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED)), WindowAction::Resume);
}

TEST_F(EventTranslatorTest, WindowAndKeyEventsBecomeActionsAndKeys) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Feed(quit), WindowAction::Quit);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_CLOSE)), WindowAction::Quit);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_MINIMIZED)), WindowAction::Pause);
    // A page hidden in a background tab pauses like a minimised window, and comes back shown.
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_HIDDEN)), WindowAction::Pause);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_SHOWN)), WindowAction::Resume);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_RESIZED)), WindowAction::None);
    EXPECT_EQ(Feed(KeyDown(SDLK_F11)), WindowAction::ToggleFullscreen);
    EXPECT_EQ(Feed(KeyDown(SDLK_ESCAPE)), WindowAction::None);
    Feed(KeyDown(SDLK_a));
    InputState s = queue.Snapshot();
    EXPECT_TRUE(s.KeyPressed(Key::Escape));
    EXPECT_TRUE(s.KeyPressed(Key::F11));
    EXPECT_EQ(s.KeysPressed.size(), 2u);
    // A held key's repeats are not new presses.
    Feed(KeyDown(SDLK_ESCAPE, true));
    EXPECT_FALSE(queue.Snapshot().KeyPressed(Key::Escape));
}

TEST(EventTranslatorKeys, MapsTheNamedKeys) {
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_ESCAPE), Key::Escape);
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_AC_BACK), Key::Back);
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_RETURN), Key::Return);
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_SPACE), Key::Space);
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_h), Key::H);
    EXPECT_EQ(EventTranslator::KeyFromKeycode(SDLK_q), Key::None);
}

}  // namespace
}  // namespace upshot::sdl
