// The engine: weak handles, destruction now / at the end of the frame / after a delay, delayed
// calls, the clocks and scene loads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {
namespace {

using Journal = std::vector<std::string>;

// Test behaviour that makes its life visible: a frame's update runs whatever hook the test has
// set, and destruction appends "name.OnDestroy" to the journal. The journal is borrowed through a
// raw pointer, so it must outlive the component.
class Noted : public Cloneable<Noted, Behaviour> {
public:
    Noted(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    std::function<void()> onUpdate;

protected:
    void Update() override {
        // Calls a copy of the hook, so the callable stays alive even if the call destroys this
        // component or assigns onUpdate anew. An empty function tests false, so a component
        // without a hook does nothing here.
        if (auto fn = onUpdate) fn();
    }
    void OnDestroy() override { _journal->push_back(_name + ".OnDestroy"); }

private:
    Journal* _journal;
    std::string _name;
};

// The engine outlives the locals of a test body, so hooks that capture those locals by reference
// rely on no frame being stepped after the body returns. OnDestroy may still run then, which is
// why it touches nothing but the journal.
class EngineTest : public ::testing::Test {
protected:
    // dt is real time; the engine applies the time scale itself.
    void Step(float dt = 0.1f) { engine.Step(dt); }
    Journal journal;  // before the engine: hooks write into it while the engine shuts down
    Engine engine;
};

// --- handles ---------------------------------------------------------------------------------

TEST_F(EngineTest, HandleReadsEmptyOnceTheObjectIsDestroyedEvenAfterSlotReuse) {
    GameObject& first = engine.CreateObject("first");
    Noted& noted = first.AddComponent<Noted>(&journal, "first");
    ObjectHandle object(&first);
    Handle<Noted> component(&noted);
    EXPECT_EQ(object.Get(), &first);
    EXPECT_EQ(component.Get(), &noted);
    // Copied while the object still exists: after the destruction below, first and noted are
    // dangling references, and just the handles and this id may be used.
    ObjectId oldId = first.Id();

    engine.DestroyImmediate(first);
    EXPECT_FALSE(object);
    EXPECT_FALSE(component.IsAlive());
    EXPECT_EQ(engine.Resolve(oldId), nullptr);

    GameObject& second = engine.CreateObject("second");
    second.AddComponent<Noted>(&journal, "second");
    // An ASSERT, because without slot reuse the checks below would prove nothing. Index is the
    // same and Generation differs, so a lookup that compared the index alone would hand out the
    // second object through the first one's handle.
    ASSERT_EQ(second.Id().Index, oldId.Index) << "the freed slot is reused";
    EXPECT_NE(second.Id().Generation, oldId.Generation);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(component.Get(), nullptr);
    EXPECT_EQ(ObjectHandle(&second).Get(), &second);

    // A default handle and one made from a null pointer both read as empty.
    EXPECT_FALSE(ObjectHandle());
    EXPECT_FALSE(ObjectHandle(nullptr));
}

TEST_F(EngineTest, HandleToAComponentTypeTheObjectLacksIsEmpty) {
    GameObject& go = engine.CreateObject("plain");
    // The id itself resolves to a live object; the lookup fails on the component type, and Get
    // answers with null.
    EXPECT_EQ(Handle<Noted>(ObjectHandle(&go).Id()).Get(), nullptr);
}

// --- destruction -----------------------------------------------------------------------------

TEST_F(EngineTest, DestroyAtEndOfFrameKeepsTheObjectResolvableDuringTheFrame) {
    GameObject& target = engine.CreateObject("target");
    target.AddComponent<Noted>(&journal, "target");
    ObjectHandle handle(&target);
    bool seenAfterDestroy = false;
    Noted& killer = engine.CreateObject("killer").AddComponent<Noted>(&journal, "killer");
    Noted& watcher = engine.CreateObject("watcher").AddComponent<Noted>(&journal, "watcher");
    // The killer is created before the watcher so that it updates first. The watcher then looks at
    // the handle in the same frame, after Destroy was called, and must still find the object.
    killer.onUpdate = [&] {
        // In the second frame the handle is already empty, so the killer requests nothing more.
        if (GameObject* go = handle.Get()) {
            engine.Destroy(*go);
            engine.Destroy(*go);  // twice is harmless
        }
    };
    watcher.onUpdate = [&] { seenAfterDestroy = bool(handle); };

    Step();
    EXPECT_TRUE(seenAfterDestroy);
    EXPECT_FALSE(handle);
    EXPECT_EQ(journal, (Journal{"target.OnDestroy"}));
    // A second frame shows that the doubled request left nothing behind that would run OnDestroy
    // again.
    Step();
    EXPECT_EQ(journal, (Journal{"target.OnDestroy"}));
}

TEST_F(EngineTest, QueuedDestroyOfAnObjectAlreadyGoneSparesTheSlotsNewOwner) {
    GameObject& doomed = engine.CreateObject("doomed");
    // Leaves a request in the queue that the immediate destruction then overtakes. The heir can
    // take over the freed slot, so when the frame ends the stale request must be matched by
    // generation as well as by index, or it would kill the heir.
    engine.Destroy(doomed);
    engine.DestroyImmediate(doomed);
    GameObject& heir = engine.CreateObject("heir");
    heir.AddComponent<Noted>(&journal, "heir");
    ObjectHandle handle(&heir);
    Step();
    EXPECT_TRUE(handle);
    // The doomed object carried no Noted, so an entry here could come from nowhere but the heir.
    EXPECT_EQ(journal, Journal{});
}

TEST_F(EngineTest, DestroyAfterDelayCountsGameTime) {
    // Has to affect the delay: at half speed 0.125 s of real time counts as 0.0625 s, so three
    // frames reach 0.1875 s. These are exact binary fractions, so the fourth sum hits 0.25 without
    // rounding error.
    engine.SetTimeScale(0.5f);
    GameObject& go = engine.CreateObject("timed");
    ObjectHandle handle(&go);
    engine.Destroy(go, 0.25f);
    // 0.0625 s of game time per frame: gone in the frame that reaches 0.25 s, the fourth.
    for (int frame = 1; frame <= 3; ++frame) {
        Step(0.125f);
        EXPECT_TRUE(handle) << "frame " << frame;
    }
    Step(0.125f);
    EXPECT_FALSE(handle);
}

TEST_F(EngineTest, DestroyedObjectTakesItsChildrenAndTheirHandles) {
    GameObject& parent = engine.CreateObject("parent");
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    ObjectHandle childHandle(&child);
    // The request names the parent alone; the child goes because it hangs below it, and the count
    // of zero shows that neither object is left.
    engine.Destroy(parent);
    Step();
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(EngineTest, ObjectDestroyedNowDuringUpdateIsNotUpdatedLaterInTheFrame) {
    Noted& killer = engine.CreateObject("killer").AddComponent<Noted>(&journal, "killer");
    GameObject& victim = engine.CreateObject("victim");
    Noted& victimBehaviour = victim.AddComponent<Noted>(&journal, "victim");
    int victimUpdates = 0;
    victimBehaviour.onUpdate = [&] { ++victimUpdates; };
    // The killer comes first in creation order, so the victim vanishes while the frame still has
    // its update ahead. The engine must notice this in the middle of its pass rather than call
    // into a destroyed behaviour.
    killer.onUpdate = [&] {
        if (GameObject* go = engine.FindObject("victim")) engine.DestroyImmediate(*go);
    };
    Step();
    EXPECT_EQ(victimUpdates, 0);
    EXPECT_EQ(journal, (Journal{"victim.OnDestroy"}));
}

// --- delayed calls ---------------------------------------------------------------------------

TEST_F(EngineTest, InvokeRunsAfterTheDelayInDueOrder) {
    Noted& noted = engine.CreateObject("caller").AddComponent<Noted>(&journal, "caller");
    // Registered first but due last, so the result shows ordering by due time and not by
    // registration. With 0.1 s frames the clock reads 0.1 (nothing), 0.2 (past 0.15, "early"),
    // then 0.3 (past 0.25, "late"). The fourth frame checks that neither call repeats.
    noted.Invoke([&] { journal.push_back("late"); }, 0.25f);
    noted.Invoke([&] { journal.push_back("early"); }, 0.15f);
    Step();
    EXPECT_EQ(journal, Journal{});
    Step();
    EXPECT_EQ(journal, (Journal{"early"}));
    Step();
    EXPECT_EQ(journal, (Journal{"early", "late"}));
    Step();
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(EngineTest, InvokeIsDroppedWhenTheOwnerIsDestroyedFirst) {
    GameObject& go = engine.CreateObject("caller");
    Noted& noted = go.AddComponent<Noted>(&journal, "caller");
    noted.Invoke([&] { journal.push_back("called"); }, 0.15f);
    engine.DestroyImmediate(go);
    engine.CreateObject("heir").AddComponent<Noted>(&journal, "heir");  // reuses the slot
    // Four frames make 0.4 s, well past the delay of 0.15 s. The heir sits in the old slot by
    // then, so a call tied to the slot index alone would wrongly find a living owner.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(journal, (Journal{"caller.OnDestroy"}));
}

TEST_F(EngineTest, InvokeIsDroppedWhenItsBehaviourIsRemoved) {
    GameObject& go = engine.CreateObject("caller");
    Noted& noted = go.AddComponent<Noted>(&journal, "caller");
    // A delayed call belongs to its behaviour: it usually calls back into it.
    int calls = 0;
    noted.Invoke([&calls] { ++calls; }, 0.15f);
    // The object lives on and just the component goes, so a check on the object alone would let
    // the call through. The reference noted is dangling from here on.
    go.RemoveComponent(noted);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(calls, 0);
}

TEST_F(EngineTest, ScheduledCallOnRealTimeIgnoresTheTimeScale) {
    engine.SetTimeScale(0);
    int calls = 0;
    // The empty owner ties the call to no object. The flag picks the clock: true counts real time,
    // false counts game time, which stands still at scale 0.
    engine.ScheduleCall({}, 0.25f, true, [&] { ++calls; });
    engine.ScheduleCall({}, 0.25f, false, [&] { ++calls; });
    // Two frames add up to exactly 0.25 s of real time, so a call is due as soon as the clock
    // reaches its time, not first after it. The game-time call stays pending, which leaves the
    // count at 1.
    for (int i = 0; i < 2; ++i) Step(0.125f);
    EXPECT_EQ(calls, 1);
}

// --- time ------------------------------------------------------------------------------------

TEST_F(EngineTest, StepDrivesEveryClock) {
    // One frame's input (dt, scale) and the clocks expected after it. gameTime and realTime are
    // running totals, so the rows depend on their order.
    struct Frame {
        float dt, scale;
        double gameTime, realTime;
        float deltaTime;
    };
    // Game time grows by dt times scale: 0.1, then 0.2 * 0.5 = 0.1 more, then nothing at scale 0,
    // then 0.05 * 2 = 0.1, giving 0.3. Real time adds the plain dt and ends at 0.45.
    const Frame frames[] = {
        {0.1f, 1.0f, 0.1, 0.1, 0.1f},
        {0.2f, 0.5f, 0.2, 0.3, 0.1f},
        {0.1f, 0.0f, 0.2, 0.4, 0.0f},
        {0.05f, 2.0f, 0.3, 0.45, 0.1f},
    };
    EXPECT_EQ(engine.Time().FrameCount, 0u);
    uint64_t n = 0;
    for (const Frame& f : frames) {
        // Set before the step, so the new scale already counts for this frame.
        engine.SetTimeScale(f.scale);
        engine.Step(f.dt);
        ++n;
        const TimeState& t = engine.Time();
        // The totals are built from float steps, and 0.1f is not quite 0.1, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(t.GameTime, f.gameTime, 1e-6) << "frame " << n;
        EXPECT_NEAR(t.RealTime, f.realTime, 1e-6) << "frame " << n;
        EXPECT_FLOAT_EQ(t.DeltaTime, f.deltaTime) << "frame " << n;
        EXPECT_FLOAT_EQ(t.UnscaledDeltaTime, f.dt) << "frame " << n;
        EXPECT_EQ(t.FrameCount, n);
        // The static accessors must agree with the state held by the engine.
        EXPECT_FLOAT_EQ(Time::DeltaTime(), f.deltaTime);
        EXPECT_FLOAT_EQ(Time::GameTime(), float(f.gameTime));
        EXPECT_FLOAT_EQ(Time::RealTime(), float(f.realTime));
    }
}

TEST_F(EngineTest, BehavioursReadThisFramesTimeDuringUpdate) {
    Noted& noted = engine.CreateObject("clock").AddComponent<Noted>(&journal, "clock");
    std::vector<float> seen;
    noted.onUpdate = [&] { seen.push_back(Time::DeltaTime()); };
    engine.SetTimeScale(0.5f);
    // The clocks advance before the updates run: the hook sees 0.2 * 0.5 = 0.1, this frame's
    // scaled step.
    engine.Step(0.2f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], 0.1f);
}

// Counts the engine's calls into a frame system. The test owns it and passes the engine a plain
// pointer.
class CountingSystem : public FrameSystem {
public:
    int late = 0, fixed = 0;
    void LateTick(const TimeState&) override { ++late; }
    void FixedTick(float) override { ++fixed; }
};

TEST_F(EngineTest, FixedStepsFollowGameTimeAndAreCappedPerFrame) {
    CountingSystem system;
    engine.AddSystem(&system);
    engine.SetFixedStep(0.125f, 4);
    struct Frame {
        float dt, scale;
        int fixedSteps;
    };
    // The steps are multiples of 1/16 s, so the carry is exact. At dt 2.0 sixteen steps would be
    // due and four run; the next row gets one step, not four, which shows that the other twelve
    // are forgotten. 0.25 at scale 0.5 is 0.125 of game time, one step.
    const Frame frames[] = {
        {0.25f, 1, 2},                      // two whole steps
        {0.1875f, 1, 1},                    // one, 0.0625 carried over
        {0.0625f, 1, 1},                    // the carry completes one
        {2.0f, 1, 4},                       // capped; the backlog is dropped, not replayed
        {0.125f, 1, 1},  {0.25f, 0.5f, 1},  // game time
        {0.25f, 0, 0},
    };
    for (const Frame& f : frames) {
        const int before = system.fixed;
        engine.SetTimeScale(f.scale);
        Step(f.dt);
        EXPECT_EQ(system.fixed - before, f.fixedSteps) << "dt " << f.dt << " scale " << f.scale;
    }
    // LateTick comes once per frame whatever the scale: seven rows, seven calls, the frozen frame
    // included.
    EXPECT_EQ(system.late, 7);
    // The system is a local and dies before the engine does, so its pointer has to be taken back
    // before the body ends.
    engine.RemoveSystem(&system);
    Step();
    EXPECT_EQ(system.late, 7);
}

// --- scenes ----------------------------------------------------------------------------------

class SceneTest : public EngineTest {
protected:
    SceneTest() {
        // The builder runs at each load of the scene, not at registration. It overwrites board, so
        // a test that needs the previous board must copy the handle before loading again.
        engine.RegisterScene("Game", [this](Engine& e) {
            builds++;
            GameObject& go = e.CreateObject("Board");
            go.AddComponent<Noted>(&journal, "board");
            board = ObjectHandle(&go);
        });
        engine.RegisterScene("Menu", [](Engine& e) { e.CreateObject("Title"); });
    }
    int builds = 0;
    ObjectHandle board;
};

TEST_F(SceneTest, LoadingASceneReplacesTheOldScenesObjectsAndKeepsPersistentOnes) {
    GameObject& keeper = engine.CreatePersistentObject("Keeper");
    ObjectHandle keep(&keeper);
    engine.LoadSceneNow("Game");
    EXPECT_EQ(engine.ActiveSceneName(), "Game");
    // Keeps hold of the first board, since the next load points board at the new one.
    ObjectHandle firstBoard = board;
    ASSERT_TRUE(firstBoard);
    SceneId firstScene = engine.ActiveScene();

    // Loading the scene that is already active is a full rebuild: the builder runs again, the
    // scene gets a new id and the old board is destroyed, once.
    engine.LoadSceneNow("Game");
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(firstBoard);
    EXPECT_TRUE(board);
    EXPECT_NE(engine.ActiveScene(), firstScene);
    EXPECT_EQ(journal, (Journal{"board.OnDestroy"}));
    EXPECT_TRUE(keep);

    engine.LoadSceneNow("Menu");
    EXPECT_FALSE(board);
    EXPECT_TRUE(keep);
    EXPECT_NE(engine.FindObject("Title"), nullptr);
    // The keeper and the title.
    EXPECT_EQ(engine.ObjectCount(), 2u);
}

TEST_F(SceneTest, LoadSceneDuringAFrameWaitsForTheEndOfTheFrame) {
    engine.LoadSceneNow("Game");
    ObjectHandle oldBoard = board;
    bool boardSeenLater = false;
    Noted& first = *board->GetComponent<Noted>();
    first.onUpdate = [&] { engine.LoadScene("Menu"); };
    // Created after the board, so it updates after the load has been requested in the same frame
    // and can tell whether the old scene is still standing.
    Noted& later = engine.CreateObject("later").AddComponent<Noted>(&journal, "later");
    later.onUpdate = [&] { boardSeenLater = bool(oldBoard); };
    Step();
    EXPECT_TRUE(boardSeenLater);
    EXPECT_EQ(engine.ActiveSceneName(), "Menu");
    EXPECT_FALSE(oldBoard);
}

// Requests the load before its first suspension, then stays suspended so that the test can see
// what becomes of a waiting routine. The scene name is kept as a bare pointer, so callers must
// pass a string that outlives the routine, such as a literal.
Routine RequestLoad(Engine* engine, const char* scene) {
    engine->LoadScene(scene);
    co_await NextFrame{};
}

TEST_F(SceneTest, LoadRequestedWhileASceneIsBuiltRunsWhenTheBuildEnds) {
    bool builtToTheEnd = false;
    engine.RegisterScene("Intro", [&](Engine& e) {
        GameObject& go = e.CreateObject("Splash");
        go.AddComponent<Noted>(&journal, "splash").StartCoroutine(RequestLoad(&e, "Menu"));
        // Evaluated after the load was requested. Had it run on the spot, go would now refer to a
        // destroyed object and the active scene would no longer be Intro.
        builtToTheEnd = go.Name() == "Splash" && e.ActiveSceneName() == "Intro";
    });
    engine.LoadSceneNow("Intro");
    EXPECT_TRUE(builtToTheEnd);
    EXPECT_EQ(engine.ActiveSceneName(), "Menu");
    EXPECT_EQ(journal, (Journal{"splash.OnDestroy"}));
    // The routine was still waiting for its next frame; it ends together with the object that
    // started it.
    EXPECT_EQ(engine.Routines().RunningRoutines(), 0u);
}

TEST_F(SceneTest, LoadingAnUnknownSceneFailsAtTheCall) {
    engine.LoadSceneNow("Game");
    // The name is checked before anything is torn down, so the current scene and its board survive
    // the failure.
    EXPECT_THROW(engine.LoadSceneNow("Nowhere"), std::runtime_error);
    EXPECT_EQ(engine.ActiveSceneName(), "Game");
    EXPECT_TRUE(board);

    LogCapture log;
    board->GetComponent<Noted>()->onUpdate = [&] { engine.LoadScene("Nowhere"); };
    // The failure inside the update hook does not escape from Step; it ends up as one error in the
    // log, and the scene stays.
    EXPECT_NO_THROW(Step());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(engine.ActiveSceneName(), "Game");
}

TEST_F(SceneTest, SceneUnloadDropsDelayedCallsOfItsObjects) {
    engine.LoadSceneNow("Game");
    int calls = 0;
    // Shorter than one 0.1 s frame, so the call would be due in the next Step if the load had not
    // destroyed its owner.
    board->GetComponent<Noted>()->Invoke([&] { ++calls; }, 0.05f);
    engine.LoadSceneNow("Menu");
    Step();
    EXPECT_EQ(calls, 0);
}

TEST_F(SceneTest, PendingDestroyOfAPersistentObjectSurvivesASceneLoad) {
    engine.LoadSceneNow("Game");
    GameObject& keeper = engine.CreatePersistentObject("Keeper");
    ObjectHandle keep(&keeper);
    engine.Destroy(keeper);
    // The load neither carries out the queued request for the keeper nor forgets it; the end of
    // the next frame does the work.
    engine.LoadSceneNow("Menu");
    EXPECT_TRUE(keep);
    Step();
    EXPECT_FALSE(keep);
}

TEST_F(SceneTest, ObjectMovedUnderAnotherScenesObjectFollowsItsParent) {
    GameObject& keeper = engine.CreatePersistentObject("Keeper");
    engine.LoadSceneNow("Game");
    GameObject& tag = engine.CreateObject("Tag");
    // Re-parenting also moves the object to its new parent's scene, in both directions. Without
    // that, the load would destroy the tag under a surviving parent, or leave the visitor behind
    // without its own.
    tag.GetTransform().SetParent(&keeper.GetTransform());
    ObjectHandle tagHandle(&tag);
    EXPECT_EQ(tag.Scene(), kPersistentScene);
    GameObject& visitor = engine.CreatePersistentObject("Visitor");
    visitor.GetTransform().SetParent(&board->GetTransform());
    ObjectHandle visitorHandle(&visitor);
    EXPECT_EQ(visitor.Scene(), engine.ActiveScene());

    engine.LoadSceneNow("Menu");
    EXPECT_TRUE(tagHandle) << "a child of a persistent object is kept with it";
    EXPECT_FALSE(visitorHandle) << "a child of a scene object goes with the scene";
}

TEST_F(SceneTest, ObjectsMadeByHooksOfADyingSceneDieWithIt) {
    // Creates a new object from inside its own destruction, while the scene is being unloaded.
    class Mourner : public Cloneable<Mourner, Behaviour> {
    protected:
        void OnDestroy() override { GetGameObject().GetEngine().CreateObject("wreath"); }
    };
    engine.LoadSceneNow("Game");
    // Three of them, so objects are added repeatedly while the teardown is under way. The wreaths
    // must neither survive it nor end up in the next scene.
    for (int i = 0; i < 3; ++i) engine.CreateObject("m").AddComponent<Mourner>();
    engine.LoadSceneNow("Menu");
    EXPECT_EQ(engine.FindObject("wreath"), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 1u);  // the title
}

}  // namespace
}  // namespace upshot
