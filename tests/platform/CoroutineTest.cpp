// Frame-stepped routines started on behaviours: stepping, waits, stopping and ownership.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {
namespace {

using Journal = std::vector<std::string>;

/// Writes "<name><frame>" at every step, `steps` times, then "<name>.end".
Routine Ticker(Journal* journal, std::string name, int steps) {
    // The first entry is written before any wait, so a start alone already journals. With 0 steps
    // the routine ends without ever suspending.
    for (int i = 0; i < steps; ++i) {
        journal->push_back(name + std::to_string(Time::FrameCount()));
        co_await NextFrame{};
    }
    journal->push_back(name + ".end");
}

// Counts before it waits, so the start itself makes the counter 1 and each later step adds one.
// The counter has to live as long as the routine can still step.
Routine Forever(int* steps) {
    for (;;) {
        ++*steps;
        co_await NextFrame{};
    }
}

// Notes the frame number of each wake and at once asks for the next wait, so a list such as 4, 8
// also shows that waits follow each other without drift.
Routine Sleeper(std::vector<uint64_t>* wakes, float seconds, bool realtime) {
    for (;;) {
        if (realtime)
            co_await WaitForSecondsRealtime{seconds};
        else
            co_await WaitForSeconds{seconds};
        wakes->push_back(Time::FrameCount());
    }
}

// With 1 step the error comes in the frame after the start, not inside StartCoroutine. The message
// is kept as a pointer across the waits, so it must outlive them, as a literal does.
Routine ThrowAfter(int steps, const char* message) {
    for (int i = 0; i < steps; ++i) co_await NextFrame{};
    throw std::runtime_error(message);
}

/// A behaviour whose Update writes into the journal, to place routine steps within the frame.
class Host : public Cloneable<Host, Behaviour> {
public:
    explicit Host(Journal* journal) : _journal(journal) {}

protected:
    void Update() override { _journal->push_back("Update" + std::to_string(Time::FrameCount())); }

private:
    Journal* _journal;
};

// Gives each test a fresh engine at frame 0 with one active Host, whose "Update<n>" entries mark
// where in a frame the routine steps fall. The host is a reference to a component living in the
// engine, so the members must stay in the order journal, engine, host: the constructor uses the
// first two to make the third.
class CoroutineTest : public ::testing::Test {
protected:
    CoroutineTest() : host(engine.CreateObject("host").AddComponent<Host>(&journal)) {}
    void Step(float dt = 0.1f) { engine.Step(dt); }
    // Empties the journal as well, so the next check sees only what was written since.
    Journal Take() { return std::exchange(journal, {}); }

    Journal journal;  // before the engine: hooks write into it while the engine shuts down
    Engine engine;
    Host& host;
};

TEST_F(CoroutineTest, FirstStepRunsInsideStartThenOneStepPerFrameAfterUpdate) {
    CoroutineId id = host.StartCoroutine(Ticker(&journal, "t", 2));
    EXPECT_TRUE(id);
    // No frame has been stepped yet, hence frame number 0.
    EXPECT_EQ(Take(), (Journal{"t0"}));
    EXPECT_TRUE(engine.Routines().IsRunning(id));
    Step();
    EXPECT_EQ(Take(), (Journal{"Update1", "t1"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"Update2", "t.end"}));
    EXPECT_FALSE(engine.Routines().IsRunning(id));
    EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
}

TEST_F(CoroutineTest, RoutineEndingInItsFirstStepIsNeverRunning) {
    CoroutineId id = host.StartCoroutine(Ticker(&journal, "t", 0));
    // The routine is over before StartCoroutine returns, so the id it hands back is already empty.
    EXPECT_FALSE(id);
    EXPECT_EQ(Take(), (Journal{"t.end"}));
    EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
}

TEST_F(CoroutineTest, RoutineStartedDuringAFrameTakesItsSecondStepNextFrame) {
    class Starter : public Cloneable<Starter, Behaviour> {
    public:
        explicit Starter(Journal* journal) : _journal(journal) {}

    protected:
        void Start() override { StartCoroutine(Ticker(_journal, "s", 2)); }

    private:
        Journal* _journal;
    };
    engine.CreateObject("starter").AddComponent<Starter>(&journal);
    Step();
    // Start writes s1 in the middle of frame 1, ahead of the host's Update. The routines' turn
    // later in that frame must pass the new one over, or a second s1 would follow Update1.
    EXPECT_EQ(Take(), (Journal{"s1", "Update1"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"Update2", "s2"}));
}

TEST_F(CoroutineTest, RoutinesStepInStartOrderEvenInReusedSlots) {
    CoroutineId a = host.StartCoroutine(Ticker(&journal, "a", 5));
    host.StartCoroutine(Ticker(&journal, "b", 5));
    // Frees a slot that c may take over; stepping by slot instead of by start would then put c1
    // before b1.
    host.StopCoroutine(a);
    host.StartCoroutine(Ticker(&journal, "c", 5));
    Take();
    Step();
    EXPECT_EQ(Take(), (Journal{"Update1", "b1", "c1"}));
}

// Frame times and waits are binary fractions, so the clocks add up exactly.
TEST_F(CoroutineTest, WaitForSecondsResumesInTheFirstFrameThatReachesTheTime) {
    std::vector<uint64_t> wakes;
    engine.SetTimeScale(0.5f);
    host.StartCoroutine(Sleeper(&wakes, 0.25f, false));
    // 0.0625 s of game time per frame: every fourth frame, not one early.
    for (int i = 0; i < 8; ++i) Step(0.125f);
    // Four frames of 0.0625 s make 0.25 s, and the wait asked for in frame 4 ends at 0.5 s, in
    // frame 8.
    EXPECT_EQ(wakes, (std::vector<uint64_t>{4, 8}));
}

TEST_F(CoroutineTest, WaitForSecondsRealtimeFollowsUnscaledTime) {
    std::vector<uint64_t> wakes;
    // Game time stands still at scale 0, so only the unscaled clock can wake the sleeper: 2 frames
    // of 0.125 s for each 0.25 s.
    engine.SetTimeScale(0.0f);
    host.StartCoroutine(Sleeper(&wakes, 0.25f, true));
    for (int i = 0; i < 6; ++i) Step(0.125f);
    EXPECT_EQ(wakes, (std::vector<uint64_t>{2, 4, 6}));
}

TEST_F(CoroutineTest, WaitingStartsFromTheTimeOfTheFrameThatAsked) {
    std::vector<uint64_t> wakes;
    Step(0.125f);
    Step(0.125f);  // game time 0.25
    host.StartCoroutine(Sleeper(&wakes, 0.375f, false));
    for (int i = 0; i < 4; ++i) Step(0.125f);
    // 0.25 s plus 0.375 s is 0.625 s, reached in frame 5. The next wake would be due at 1 s, in
    // frame 8, beyond the six frames run here.
    EXPECT_EQ(wakes, (std::vector<uint64_t>{5}));
}

Routine StopsItself(Journal* journal, Behaviour* owner, CoroutineId* self) {
    journal->push_back("first");
    co_await NextFrame{};
    // The id is read through the pointer only after the first wait, because the caller stores it
    // when StartCoroutine returns, which is after the first step.
    owner->StopCoroutine(*self);
    journal->push_back("after stop, same step");
    co_await NextFrame{};
    journal->push_back("never");
}

TEST_F(CoroutineTest, StoppingARoutineFromItsOwnStepTakesEffectWhenTheStepEnds) {
    CoroutineId self;
    self = host.StartCoroutine(StopsItself(&journal, &host, &self));
    Take();
    Step();
    EXPECT_EQ(Take(), (Journal{"Update1", "after stop, same step"}));
    EXPECT_FALSE(engine.Routines().IsRunning(self));
    Step();
    Step();
    EXPECT_EQ(Take(), (Journal{"Update2", "Update3"}));
    EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
}

Routine StopsAllInFirstStep(Journal* journal, Behaviour* owner) {
    // Called while StartCoroutine is still running this first step: the body goes on to its next
    // co_await and is dropped there, so the caller gets an empty id.
    owner->StopAllCoroutines();
    journal->push_back("rest of first step");
    co_await NextFrame{};
    journal->push_back("never");
}

TEST_F(CoroutineTest, StopAllFromTheFirstStepEndsTheRoutineWhenTheStepEnds) {
    EXPECT_FALSE(host.StartCoroutine(StopsAllInFirstStep(&journal, &host)));
    Step();
    EXPECT_EQ(Take(), (Journal{"rest of first step", "Update1"}));
    EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
}

TEST_F(CoroutineTest, DeactivatingOrDestroyingTheObjectStopsItsRoutines) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing and are handed the
        // engine and the parent.
        void (*end)(Engine&, GameObject& parent);
    };
    const Case cases[] = {
        {"deactivate self",
         [](Engine&, GameObject& p) {
             p.GetTransform().GetChild(0).GetGameObject().SetActive(false);
         }},
        {"deactivate parent", [](Engine&, GameObject& p) { p.SetActive(false); }},
        {"destroy now", [](Engine& e, GameObject& p) { e.DestroyImmediate(p); }},
        {"destroy at frame end", [](Engine& e, GameObject& p) { e.Destroy(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = engine.CreateObject("parent");
        GameObject& child = engine.CreateObject("child", &parent.GetTransform());
        Host& owner = child.AddComponent<Host>(&journal);
        // Kept as an id because two of the cases free the parent, after which the reference must
        // not be used.
        const ObjectId parentId = parent.Id();
        int steps = 0;
        owner.StartCoroutine(Forever(&steps));
        Step();
        ASSERT_EQ(steps, 2);
        c.end(engine, parent);
        Step();
        Step();
        // The count was 2, and a routine left running would reach 4. One more step is allowed
        // because Destroy leaves the object alive until the end of the frame.
        EXPECT_LE(steps, 3);
        EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
        // Only the deactivated parents still resolve here; they are removed so that the next case
        // starts with the host alone.
        if (GameObject* left = engine.Resolve(parentId)) engine.DestroyImmediate(*left);
    }
}

TEST_F(CoroutineTest, ReactivatingTheObjectDoesNotRestartStoppedRoutines) {
    GameObject& go = engine.CreateObject("blinker");
    Host& owner = go.AddComponent<Host>(&journal);
    int steps = 0;
    owner.StartCoroutine(Forever(&steps));
    go.SetActive(false);
    go.SetActive(true);
    Step();
    // The one step is the start's own; a routine that survived or was started again would have
    // made it 2.
    EXPECT_EQ(steps, 1);
}

TEST_F(CoroutineTest, StartingOnAnInactiveObjectFailsWithAnError) {
    LogCapture log;
    GameObject& go = engine.CreateObject("sleeping");
    Host& owner = go.AddComponent<Host>(&journal);
    go.SetActive(false);
    int steps = 0;
    EXPECT_FALSE(owner.StartCoroutine(Forever(&steps)));
    // The body was not even entered, as its first statement would have counted.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(CoroutineTest, StopAllCoroutinesStopsOnlyTheCallersRoutines) {
    GameObject& go = engine.CreateObject("pair");
    Host& first = go.AddComponent<Host>(&journal);
    Host& second = go.AddComponent<Host>(&journal);
    int firstSteps = 0, secondSteps = 0;
    first.StartCoroutine(Forever(&firstSteps));
    second.StartCoroutine(Forever(&secondSteps));
    first.StopAllCoroutines();
    Step();
    EXPECT_EQ(firstSteps, 1);
    // One step from the start and one from the frame, although the other Host sits on the same
    // object: routines belong to the component, not the object.
    EXPECT_EQ(secondSteps, 2);
}

TEST_F(CoroutineTest, RemovingTheBehaviourStopsItsRoutines) {
    GameObject& go = engine.CreateObject("pair");
    Host& doomed = go.AddComponent<Host>(&journal);
    Host& staying = go.AddComponent<Host>(&journal);
    int doomedSteps = 0, stayingSteps = 0;
    doomed.StartCoroutine(Forever(&doomedSteps));
    staying.StartCoroutine(Forever(&stayingSteps));
    go.RemoveComponent(doomed);
    Step();
    EXPECT_EQ(doomedSteps, 1);
    EXPECT_EQ(stayingSteps, 2);
}

TEST_F(CoroutineTest, ErrorInAStepIsLoggedOnceAndEndsOnlyThatRoutine) {
    LogCapture log;
    host.StartCoroutine(ThrowAfter(1, "Cannot spawn predefined figure 3 (2, 5)"));
    int steps = 0;
    host.StartCoroutine(Forever(&steps));
    for (int i = 0; i < 3; ++i) Step();
    // Three frames ran after the start, yet the text appears once: the failed routine is not
    // stepped again.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Cannot spawn predefined figure 3 (2, 5)"}));
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(engine.Routines().RunningRoutines(), 1u);
}

TEST_F(CoroutineTest, RoutinesOfAnUnloadedSceneAreFreedAndPersistentOnesRun) {
    int sceneSteps = 0, persistentSteps = 0;
    // The builder runs at LoadSceneNow and captures the counters by reference. The routine it
    // starts takes its first step during the load.
    engine.RegisterScene("Game", [&](Engine& e) {
        e.CreateObject("runner").AddComponent<Host>(&journal).StartCoroutine(Forever(&sceneSteps));
    });
    engine.RegisterScene("Menu", [](Engine&) {});
    GameObject& keeper = engine.CreatePersistentObject("keeper");
    keeper.AddComponent<Host>(&journal).StartCoroutine(Forever(&persistentSteps));
    engine.LoadSceneNow("Game");
    Step();
    EXPECT_EQ(engine.Routines().RunningRoutines(), 2u);
    engine.LoadSceneNow("Menu");
    // Checked before the next Step: unloading frees the scene's routine at once, not in a later
    // frame.
    EXPECT_EQ(engine.Routines().RunningRoutines(), 1u);
    Step();
    EXPECT_EQ(sceneSteps, 2);
    // One step at the start and one in each of the two frames, across both scene loads. The
    // scene's routine saw only the first of those frames.
    EXPECT_EQ(persistentSteps, 3);
}

}  // namespace
}  // namespace upshot
