// The string-keyed messenger: order, argument-type checks, removal and the two broadcast modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/Messenger.h"

namespace upshot {
namespace {

// Checks the messenger through a shared journal: the callbacks append a line when called, so a
// test compares the journal with the exact sequence it expects. Listener's methods take nothing, a
// text, or an int and a float, which lets tests put matching and clashing argument types under one
// message name. Registrations live in static state, so the fixture empties it before and after a
// test and no name carries over into the next.
struct Listener {
    std::vector<std::string>* journal;
    std::string name;
    void OnTwo(int a, float b) {
        // b is cut to an int so that 4.0f is journalled as 4 and not as the 4.000000 that
        // std::to_string gives for a float.
        journal->push_back(name + ":" + std::to_string(a) + "," + std::to_string(int(b)));
    }
    void OnNone() { journal->push_back(name); }
    void OnText(const std::string& text) { journal->push_back(name + ":" + text); }
};

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override { Messenger::Cleanup(); }
    void TearDown() override { Messenger::Cleanup(); }
    std::vector<std::string> journal;
    // Listeners are registered by address. TearDown runs before these members are destroyed, so
    // the registrations are dropped while a and b still exist.
    Listener a{&journal, "a"}, b{&journal, "b"};
};

TEST_F(MessengerTest, BroadcastCallsListenersInTheOrderAdded) {
    Messenger::AddListener("Two", &b, &Listener::OnTwo);
    Messenger::AddListener("Two", &a, &Listener::OnTwo);
    // The lambda is registered under an owner and a number, here this and 7, and its argument
    // types are spelled out; for a member function the signature supplies them.
    Messenger::AddListener<int, float>(
        "Two", this, 7, [this](int x, float) { journal.push_back("free:" + std::to_string(x)); });
    Messenger::Broadcast("Two", 3, 4.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:3,4", "a:3,4", "free:3"}));
    Messenger::AddListener("Text", &a, &Listener::OnText);
    // Wrapped because a bare literal is a const char*, another type than the std::string that
    // OnText takes.
    Messenger::Broadcast("Text", std::string("hi"));
    EXPECT_EQ(journal.back(), "a:hi");
}

TEST_F(MessengerTest, NoListenerIsFineUnlessTheCallerRequiresOne) {
    EXPECT_NO_THROW(Messenger::Broadcast("Nobody", 1, 2.0f));
    EXPECT_NO_THROW(Messenger::Broadcast("Nobody"));
    EXPECT_THROW(Messenger::Broadcast(MessengerMode::RequireListener, "Nobody"), MessengerError);
    Messenger::AddListener("None", &a, &Listener::OnNone);
    Messenger::Broadcast(MessengerMode::RequireListener, "None");
    EXPECT_EQ(journal, std::vector<std::string>{"a"});
}

TEST_F(MessengerTest, MixedArgumentTypesAreErrors) {
    Messenger::AddListener("Two", &a, &Listener::OnTwo);
    EXPECT_THROW(Messenger::AddListener("Two", &b, &Listener::OnNone), MessengerError);
    EXPECT_THROW(Messenger::RemoveListener("Two", &a, &Listener::OnNone), MessengerError);
    EXPECT_THROW(Messenger::Broadcast("Two", 1), MessengerError);
    EXPECT_EQ(Messenger::ListenerCount("Two"), 1u) << "the failed add left nothing";
}

TEST_F(MessengerTest, RemovingDropsTheNameWithItsLastListener) {
    // A name without listeners throws on removal. Further down, removing a while b still holds the
    // name is silent instead.
    EXPECT_THROW(Messenger::RemoveListener("None", &a, &Listener::OnNone), MessengerError);
    Messenger::AddListener("None", &a, &Listener::OnNone);
    Messenger::AddListener("None", &b, &Listener::OnNone);
    Messenger::RemoveListener("None", &a, &Listener::OnNone);
    Messenger::Broadcast("None");
    EXPECT_EQ(journal, std::vector<std::string>{"b"});
    Messenger::RemoveListener("None", &a, &Listener::OnNone);  // not listening: nothing
    EXPECT_EQ(Messenger::ListenerCount("None"), 1u);
    Messenger::RemoveListener("None", &b, &Listener::OnNone);
    EXPECT_FALSE(Messenger::HasListeners("None"));
    EXPECT_THROW(Messenger::RemoveListener("None", &b, &Listener::OnNone), MessengerError);
    // With the name gone, other argument types may take it.
    EXPECT_NO_THROW(Messenger::AddListener("None", &a, &Listener::OnTwo));
    Messenger::RemoveListener("None", &a, &Listener::OnTwo);
    EXPECT_FALSE(Messenger::HasListeners("None"));
}

TEST_F(MessengerTest, AListenerRemovingItselfDuringABroadcastDoesNotDisturbIt) {
    Messenger::AddListener<>("Go", this, 1, [this] {
        journal.push_back("once");
        // Removal uses the same owner and number as the add. The listener after it must still be
        // reached in this same broadcast, so two broadcasts give once, a and then a.
        Messenger::RemoveListener<>("Go", this, 1);
    });
    Messenger::AddListener("Go", &a, &Listener::OnNone);
    Messenger::Broadcast("Go");
    Messenger::Broadcast("Go");
    EXPECT_EQ(journal, (std::vector<std::string>{"once", "a", "a"}));
}

}  // namespace
}  // namespace upshot
