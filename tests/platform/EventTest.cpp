// Multicast events: subscription order, removal of the last equal handler, changes while raising.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Event.h"

namespace upshot {
namespace {

using Journal = std::vector<std::string>;

// Handlers that write their owner's name, the method and the argument, so that one journal shows
// who was called and in what order. The event pointer is needed by OnceOnly alone and must be set
// before that handler is raised.
struct Listener {
    Journal* journal;
    std::string name;
    Event<int>* event = nullptr;

    void OnCleared(int row) { journal->push_back(name + ".cleared" + std::to_string(row)); }
    void OnOther(int row) { journal->push_back(name + ".other" + std::to_string(row)); }
    void OnceOnly(int row) {
        journal->push_back(name + ".once" + std::to_string(row));
        // Runs while the event is still being raised, so the raise has to cope with its own
        // handler list changing.
        event->Remove(this, &Listener::OnceOnly);
    }
};

class EventTest : public ::testing::Test {
protected:
    Journal journal;
    Listener a{&journal, "a"};
    Listener b{&journal, "b"};
    Event<int> event;
};

TEST_F(EventTest, RaiseCallsHandlersInSubscriptionOrder) {
    event.Add(&a, &Listener::OnCleared);
    event.Add(&b, &Listener::OnCleared);
    event.Add(&a, &Listener::OnOther);
    event.Raise(3);
    EXPECT_EQ(journal, (Journal{"a.cleared3", "b.cleared3", "a.other3"}));
    EXPECT_EQ(event.Count(), 3u);
}

TEST_F(EventTest, RemoveTakesOutTheLastEqualHandlerOnly) {
    event.Add(&a, &Listener::OnCleared);
    event.Add(&b, &Listener::OnCleared);
    event.Add(&a, &Listener::OnCleared);
    event.Add(&a, &Listener::OnOther);
    // The list is a.cleared, b.cleared, a.cleared, a.other. Taking out the third entry leaves a
    // before b; taking out the first would have put b in front.
    event.Remove(&a, &Listener::OnCleared);
    event.Raise(1);
    EXPECT_EQ(journal, (Journal{"a.cleared1", "b.cleared1", "a.other1"}));

    // Same method of another object, or another method of the same object, is not equal.
    journal.clear();
    Listener c{&journal, "c"};
    event.Remove(&c, &Listener::OnCleared);
    event.Remove(&b, &Listener::OnOther);
    event.Raise(2);
    EXPECT_EQ(journal, (Journal{"a.cleared2", "b.cleared2", "a.other2"}));
}

TEST_F(EventTest, RaisingWithNoHandlersDoesNothing) {
    EXPECT_TRUE(event.Empty());
    event.Raise(0);
    event.Add(&a, &Listener::OnCleared);
    event.Remove(&a, &Listener::OnCleared);
    // Removing a handler that is no longer there has no effect.
    event.Remove(&a, &Listener::OnCleared);
    EXPECT_TRUE(event.Empty());
    event.Raise(0);
    EXPECT_TRUE(journal.empty());
    Event<> bare;
    bare.Raise();
}

TEST_F(EventTest, HandlerMayUnsubscribeItselfWhileRaising) {
    a.event = &event;
    b.event = &event;
    event.Add(&a, &Listener::OnceOnly);
    event.Raise(1);
    event.Raise(2);
    EXPECT_EQ(journal, (Journal{"a.once1"}));

    journal.clear();
    event.Add(&a, &Listener::OnceOnly);
    event.Add(&b, &Listener::OnCleared);
    event.Add(&b, &Listener::OnceOnly);
    // All three handlers run although two remove themselves on the way: no neighbour is skipped.
    // Just b.cleared is left for the next raise.
    event.Raise(3);
    event.Raise(4);
    EXPECT_EQ(journal, (Journal{"a.once3", "b.cleared3", "b.once3", "b.cleared4"}));
}

TEST_F(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Event<> event0;
    Journal j;
    // A free callable cannot be compared, so an owner pointer and a number identify it for
    // removal.
    event0.Add(this, 1, [&] {
        j.push_back("first");
        event0.Add(this, 3, [&] { j.push_back("added"); });
        event0.Remove(this, 2);
    });
    event0.Add(this, 2, [&] { j.push_back("second"); });
    // "second" still runs although the first handler has removed it, and "added" waits: the raise
    // keeps to the handlers present when it began.
    event0.Raise();
    EXPECT_EQ(j, (Journal{"first", "second"}));
    j.clear();
    // Otherwise the next raise would call it again and add one more handler.
    event0.Remove(this, 1);
    event0.Raise();
    EXPECT_EQ(j, (Journal{"added"}));
}

TEST_F(EventTest, FreeHandlersAreRemovedByOwnerAndTag) {
    Event<int> e;
    int owner = 0;
    e.Add(&owner, 7, [&](int v) { journal.push_back("x" + std::to_string(v)); });
    e.Add(&owner, 8, [&](int v) { journal.push_back("y" + std::to_string(v)); });
    e.Add(&owner, 7, [&](int v) { journal.push_back("z" + std::to_string(v)); });
    // Two entries match tag 7; the later one, z, goes and x stays.
    e.Remove(&owner, 7);
    e.Raise(1);
    EXPECT_EQ(journal, (Journal{"x1", "y1"}));
}

}  // namespace
}  // namespace upshot
