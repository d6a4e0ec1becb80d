// The behaviour lifecycle: Awake, OnEnable, Start, Update, OnDisable, OnDestroy and their order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {
namespace {

using Journal = std::vector<std::string>;

/// Writes "<name>.<hook>" for every hook; optional actions run inside Update.
class Probe : public Cloneable<Probe, Behaviour> {
public:
    // The probe does not own the journal, so the journal must outlive it, including the hooks that
    // run while it is torn down.
    Probe(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onStart;

protected:
    void Awake() override { Write("Awake"); }
    void OnEnable() override { Write("OnEnable"); }
    void Start() override {
        Write("Start");
        if (auto fn = onStart) fn(*this);
    }
    void Update() override {
        Write("Update");
        // A copy: the action may replace itself.
        if (auto fn = onUpdate) fn(*this);
    }
    void OnDisable() override { Write("OnDisable"); }
    void OnDestroy() override { Write("OnDestroy"); }

private:
    void Write(const char* hook) { _journal->push_back(_name + "." + hook); }
    Journal* _journal;
    std::string _name;
};

class LifecycleTest : public ::testing::Test {
protected:
    // Runs one frame of a sixtieth of a second. The tests count frames, so the length itself does
    // not matter to them.
    void Step() { engine.Step(1.0f / 60); }
    /// The journal since the last call.
    Journal Take() { return std::exchange(journal, {}); }

    Journal journal;  // before the engine: hooks write into it while the engine shuts down
    Engine engine;
};

TEST_F(LifecycleTest, HooksRunInOrderOverTheLifeOfAnObject) {
    GameObject& go = engine.CreateObject("a");
    go.AddComponent<Probe>(&journal, "a");
    // Adding a component to an active object runs Awake and OnEnable inside AddComponent. Start
    // waits for the next Step.
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));

    Step();
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"a.Update"}));

    go.SetActive(false);
    // SetActive runs OnDisable at once, without waiting for a frame.
    EXPECT_EQ(Take(), (Journal{"a.OnDisable"}));
    Step();
    EXPECT_EQ(Take(), Journal{});
    go.SetActive(true);
    Step();
    // Start ran once already.
    EXPECT_EQ(Take(), (Journal{"a.OnEnable", "a.Update"}));

    engine.Destroy(go);
    EXPECT_EQ(Take(), Journal{});
    Step();
    // Destroy only marks the object: nothing runs at the call, the object still gets its Update in
    // the next Step, and the teardown follows in that same Step.
    EXPECT_EQ(Take(), (Journal{"a.Update", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, UpdateRunsInCreationOrderAfterEveryStart) {
    GameObject& root = engine.CreateObject("root");
    GameObject& child = engine.CreateObject("child", &root.GetTransform());
    // The child gets its probe before the root does, although the root object is older and its
    // parent. The order c, r, o below therefore follows the creation of the components, not of the
    // objects or the hierarchy. Each Start also comes before the first Update.
    child.AddComponent<Probe>(&journal, "c");
    root.AddComponent<Probe>(&journal, "r");
    engine.CreateObject("other").AddComponent<Probe>(&journal, "o");
    Take();

    Step();
    EXPECT_EQ(Take(),
              (Journal{"c.Start", "r.Start", "o.Start", "c.Update", "r.Update", "o.Update"}));
}

TEST_F(LifecycleTest, AwakeOfAnInactiveObjectWaitsForActivation) {
    GameObject& parent = engine.CreateObject("parent");
    // Only the parent is switched off. The child counts as inactive through it, so even Awake is
    // held back until the parent is active again.
    parent.SetActive(false);
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    child.AddComponent<Probe>(&journal, "c");
    Step();
    EXPECT_EQ(Take(), Journal{});

    parent.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"c.Awake", "c.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"c.Start", "c.Update"}));

    // An object destroyed before it was ever active never hears of it.
    GameObject& sleeper = engine.CreateObject("sleeper");
    sleeper.SetActive(false);
    sleeper.AddComponent<Probe>(&journal, "s");
    // Since Awake never ran, neither OnDisable nor OnDestroy may run. A behaviour hears of its end
    // only if it heard of its beginning.
    engine.DestroyImmediate(sleeper);
    EXPECT_EQ(Take(), Journal{});
}

TEST_F(LifecycleTest, DisabledBehaviourIsNotStartedUntilEnabled) {
    GameObject& go = engine.CreateObject("a");
    Probe& probe = go.AddComponent<Probe>(&journal, "a");
    probe.SetEnabled(false);
    // AddComponent has already run Awake and OnEnable by the time the probe is disabled, which is
    // why OnDisable appears here.
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    Step();
    Step();
    EXPECT_EQ(Take(), Journal{});
    EXPECT_FALSE(probe.IsActiveAndEnabled());

    probe.SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"a.OnEnable"}));
    Step();
    // Start was still owed after the two idle frames. It runs in the first frame in which the
    // behaviour is enabled, just before its first Update.
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update"}));
}

TEST_F(LifecycleTest, BehaviourDisabledBeforeActivationAwakesWithoutEnable) {
    GameObject& go = engine.CreateObject("a");
    go.SetActive(false);
    Probe& probe = go.AddComponent<Probe>(&journal, "a");
    probe.SetEnabled(false);
    go.SetActive(true);
    // Awake depends on the object being active alone, while OnEnable also needs the behaviour to
    // be enabled.
    EXPECT_EQ(Take(), (Journal{"a.Awake"}));
    Step();
    EXPECT_EQ(Take(), Journal{});
    probe.SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Journal{"a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(LifecycleTest, BehaviourCreatedDuringUpdateFirstUpdatesNextFrame) {
    GameObject& host = engine.CreateObject("host");
    Probe& first = host.AddComponent<Probe>(&journal, "first");
    engine.CreateObject("late").AddComponent<Probe>(&journal, "late");
    first.onUpdate = [this](Probe& self) {
        engine.CreateObject("made").AddComponent<Probe>(&journal, "made");
        // Makes the action run once. Clearing the member from inside the action works because
        // Update calls a copy of it.
        self.onUpdate = nullptr;
    };
    Take();

    Step();
    // The new probe's Awake and OnEnable run in the middle of first.Update, before late gets its
    // turn. Its Start and Update wait for the next frame, so the set of behaviours updated in a
    // frame is not extended while the frame runs.
    EXPECT_EQ(Take(), (Journal{"first.Start", "late.Start", "first.Update", "made.Awake",
                               "made.OnEnable", "late.Update"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"made.Start", "first.Update", "late.Update", "made.Update"}));
}

TEST_F(LifecycleTest, BehaviourEnabledDuringUpdateStartsNextFrame) {
    Probe& first = engine.CreateObject("first").AddComponent<Probe>(&journal, "first");
    GameObject& sleeper = engine.CreateObject("sleeper");
    sleeper.SetActive(false);
    sleeper.AddComponent<Probe>(&journal, "s");
    // This frame gets first.Start out of the way, so the journals below show only what the
    // activation causes.
    Step();
    first.onUpdate = [&](Probe& self) {
        sleeper.SetActive(true);
        self.onUpdate = nullptr;
    };
    Take();
    Step();
    // The sleeper's probe was created long before this frame and comes after first in the order,
    // yet it gets no Update here. Being enabled during a frame counts like being created in it.
    EXPECT_EQ(Take(), (Journal{"first.Update", "s.Awake", "s.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"s.Start", "first.Update", "s.Update"}));
}

TEST_F(LifecycleTest, DestroyingAParentTearsDownChildrenFirst) {
    GameObject& parent = engine.CreateObject("p");
    parent.AddComponent<Probe>(&journal, "p");
    engine.CreateObject("c", &parent.GetTransform()).AddComponent<Probe>(&journal, "c");
    Take();
    engine.DestroyImmediate(parent);
    // Two passes: the first disables from the parent down, the second destroys from the child up.
    // A parent's OnDestroy thus runs when its children are already gone.
    EXPECT_EQ(Take(), (Journal{"p.OnDisable", "c.OnDisable", "c.OnDestroy", "p.OnDestroy"}));
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, RemovedComponentIsDisabledAndDestroyedAndNoLongerUpdated) {
    GameObject& go = engine.CreateObject("a");
    Probe& probe = go.AddComponent<Probe>(&journal, "a");
    Step();
    Take();
    go.RemoveComponent(probe);
    // RemoveComponent acts at once, unlike Destroy on an object. The probe reference must not be
    // used after it.
    EXPECT_EQ(Take(), (Journal{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(go.GetComponent<Probe>(), nullptr);
    Step();
    EXPECT_EQ(Take(), Journal{});
}

TEST_F(LifecycleTest, ErrorInAHookIsLoggedAndTheFrameGoesOn) {
    class Thrower : public Cloneable<Thrower, Behaviour> {
    protected:
        void Update() override { throw std::runtime_error("Figure not recognised"); }
    };
    LogCapture log;
    // Created before the good probe, so its Update throws first. If the error ended the frame,
    // good.Update would be missing from the journal.
    engine.CreateObject("bad").AddComponent<Thrower>();
    engine.CreateObject("good").AddComponent<Probe>(&journal, "good");
    Take();
    Step();
    EXPECT_EQ(Take(), (Journal{"good.Start", "good.Update"}));
    // The logged line is the exception's own text, with nothing added.
    EXPECT_EQ(log.Texts(LogLevel::Error), (std::vector<std::string>{"Figure not recognised"}));
}

}  // namespace
}  // namespace upshot
