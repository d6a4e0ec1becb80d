// The input lock: a timed lock that is not extended, the untimed lock, one lock per app.

#include <gtest/gtest.h>

#include "framework/gui/GUIEventSystemLock.h"
#include "platform/Engine.h"
#include "platform/UiEvents.h"

namespace upshot {
namespace {

class GUIEventSystemLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject& go = engine.CreateObject("EventSystem");
        dispatcher = &go.AddComponent<UiEventDispatcher>();
        lock = &go.AddComponent<GUIEventSystemLock>();
        lock->lockTimer = 0.5f;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(0.125f);
    }
    Engine engine;
    UiEventDispatcher* dispatcher = nullptr;
    GUIEventSystemLock* lock = nullptr;
};

TEST_F(GUIEventSystemLockTest, ASecondLockForTimeDoesNotExtendTheFirst) {
    EXPECT_EQ(GUIEventSystemLock::instance(), lock);
    EXPECT_EQ(UiEventDispatcher::Current(), dispatcher);
    lock->LockForTime();
    EXPECT_TRUE(lock->locked);
    EXPECT_FALSE(dispatcher->DeliversInput());
    EXPECT_EQ(UiEventDispatcher::Current(), nullptr);
    Step(2);
    lock->LockForTime();  // within the lock time: nothing
    Step(1);
    EXPECT_TRUE(lock->locked);
    Step(1);  // 0.5 s after the first call
    EXPECT_FALSE(lock->locked);
    EXPECT_TRUE(dispatcher->DeliversInput());
    // A new lock now must last its full time: the ignored second call left no timer behind
    // that would end it early.
    Step(1);
    lock->LockForTime();
    Step(3);
    EXPECT_TRUE(lock->locked);
    Step(1);
    EXPECT_FALSE(lock->locked);
}

TEST_F(GUIEventSystemLockTest, TheLockRunsOnGameTime) {
    engine.SetTimeScale(0.5f);
    lock->LockForTime();
    Step(7);
    EXPECT_TRUE(lock->locked);
    Step(1);
    EXPECT_FALSE(lock->locked);
}

TEST_F(GUIEventSystemLockTest, LockHoldsUntilUnlock) {
    lock->Lock();
    Step(20);
    EXPECT_TRUE(lock->locked);
    EXPECT_FALSE(dispatcher->DeliversInput());
    lock->LockForTime();  // already locked: no timer
    Step(20);
    EXPECT_TRUE(lock->locked);
    lock->Unlock();
    EXPECT_FALSE(lock->locked);
    EXPECT_TRUE(dispatcher->DeliversInput());
}

TEST_F(GUIEventSystemLockTest, ASecondLockRemovesItsObject) {
    GameObject& other = engine.CreateObject("EventSystem2");
    other.AddComponent<GUIEventSystemLock>();
    ObjectHandle handle(&other);
    Step();
    EXPECT_FALSE(handle);
    EXPECT_EQ(GUIEventSystemLock::instance(), lock);
}

}  // namespace
}  // namespace upshot
