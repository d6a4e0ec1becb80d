// Asynchronous sequences (Task) and their waits for routines and for each other: the shared
// runner, when a waiting task goes on, errors, and ownership by scenes.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {
namespace {

using Journal = std::vector<std::string>;

// Small coroutines write a name and the current frame number into a shared journal, and the tests
// compare that journal with an exact list, so both the order of steps and the frame of each are
// checked. Routine helpers advance with the engine's frames, while Task helpers wait for a routine
// or for another task. The fixture loads an empty scene, steps the engine by hand and empties the
// journal between checks. Later tests count live tasks and running routines to see what a scene
// load or a dropped handle frees.
std::string Frame() {
    return std::to_string(Time::FrameCount());
}

/// Writes "<name><frame>" at each of `steps` steps, then "<name>.end".
Routine Ticker(Journal* journal, std::string name, int steps) {
    // With two steps started in frame 0 this writes r0, r1 and r.end2. With zero steps the loop
    // never waits, so the end line is written in the first step.
    for (int i = 0; i < steps; ++i) {
        journal->push_back(name + Frame());
        co_await NextFrame{};
    }
    journal->push_back(name + ".end" + Frame());
}

// Never ends by itself, so it stops only when something else ends it, such as its scene being
// unloaded.
Routine Forever(int* steps) {
    for (;;) {
        ++*steps;
        co_await NextFrame{};
    }
}

// With zero steps the throw happens in the routine's first step, before any wait.
Routine ThrowAfter(int steps, std::string message) {
    for (int i = 0; i < steps; ++i) co_await NextFrame{};
    throw std::runtime_error(message);
}

Routine Sleep(float seconds, bool realtime) {
    if (realtime)
        co_await WaitForSecondsRealtime{seconds};
    else
        co_await WaitForSeconds{seconds};
}

/// Waits for `routine` between two journal lines.
Task Await(Journal* journal, std::string name, Routine routine) {
    journal->push_back(name + ".before" + Frame());
    // The routine is handed over to the wait here. Its first step runs inside this co_await, so
    // its first line follows ".before" in the same frame.
    co_await std::move(routine);
    journal->push_back(name + ".after" + Frame());
}

/// Waits for another task between two journal lines.
Task AwaitTask(Journal* journal, std::string name, Task* other) {
    journal->push_back(name + ".before" + Frame());
    // The other task comes in by pointer, so the caller keeps the handle and several tasks can
    // wait for the same one.
    co_await *other;
    journal->push_back(name + ".after" + Frame());
}

// The co_return makes this a coroutine; with nothing to wait for, it is completed by the time the
// call returns.
Task Nothing() {
    co_return;
}

Task FailNow(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but its presence makes the function a coroutine. Without it the exception
    // would leave the call itself instead of being kept in the returned task.
    co_return;
}

Task FailAfter(int steps, std::string message) {
    // A Sleep of zero seconds still gives up the frame, so each turn of the loop costs one engine
    // step: FailAfter(1) fails during the next Step.
    for (int i = 0; i < steps; ++i) co_await Sleep(0, false);
    throw std::runtime_error(message);
}

// Taking the task by value keeps its handle inside this coroutine for the whole wait. The error of
// the failing task is thrown again at the co_await, so an ordinary catch block receives it.
Task Catch(Journal* journal, Task failing) {
    try {
        co_await failing;
    } catch (const std::exception& e) {
        journal->push_back(std::string("caught ") + e.what());
    }
}

// Has no handler, so an error from the inner task ends this one as well.
Task PassOn(Task failing) {
    co_await failing;
}

class Host : public Cloneable<Host, Behaviour> {
public:
    explicit Host(Journal* journal) : _journal(journal) {}

protected:
    // Marks where behaviour updates fall in a frame, so a test can see that routines step after
    // them.
    void Update() override { _journal->push_back("Update" + Frame()); }

private:
    Journal* _journal;
};

class TaskTest : public ::testing::Test {
protected:
    TaskTest() {
        // Both scenes are registered empty, so the objects counted in the tests are the ones a
        // test or the runner adds.
        engine.RegisterScene("Game", [](Engine&) {});
        engine.RegisterScene("Menu", [](Engine&) {});
        engine.LoadSceneNow("Game");
    }
    void Step(float dt = 0.125f) { engine.Step(dt); }
    // Returns the lines so far and leaves the journal empty, so the next check sees only what came
    // after.
    Journal Take() { return std::exchange(journal, {}); }
    Coroutines& routines() { return engine.Routines(); }

    Journal journal;  // before the engine: hooks write into it while the engine shuts down
    Engine engine;
};

// --- the shared runner -----------------------------------------------------------------------

TEST_F(TaskTest, SharedRunnerIsCreatedOnTheFirstWaitForARoutineAndKeptAcrossSceneLoads) {
    // Counts are taken relative to this one: the host adds one object, and the runner makes it
    // two.
    const size_t objects = engine.ObjectCount();
    Task plain = Nothing();
    // The awaited task is already complete and no routine is involved, so this wait must not
    // create the runner.
    Task waitsForTask = AwaitTask(&journal, "w", &plain);
    int steps = 0;
    engine.CreateObject("host").AddComponent<Host>(&journal).StartCoroutine(Forever(&steps));
    EXPECT_FALSE(routines().SharedRunner()) << "tasks and behaviour routines do not need it";
    EXPECT_EQ(engine.ObjectCount(), objects + 1);

    // The first wait of a task for a routine, and so the moment the runner object appears.
    Task first = Await(&journal, "a", Ticker(&journal, "r", 1));
    const ObjectId runner = routines().SharedRunner();
    GameObject* runnerObject = engine.Resolve(runner);
    ASSERT_NE(runnerObject, nullptr);
    EXPECT_EQ(runnerObject->Scene(), kPersistentScene);
    EXPECT_EQ(engine.ObjectCount(), objects + 2);

    engine.LoadSceneNow("Menu");
    engine.LoadScene("Game");
    // Comparing the address as well as the id shows that the object was kept, not made anew.
    EXPECT_EQ(engine.Resolve(runner), runnerObject);
    EXPECT_EQ(engine.ObjectCount(), 1u) << "only the runner outlives the scenes";

    Task second = Await(&journal, "b", Ticker(&journal, "r", 1));
    EXPECT_EQ(routines().SharedRunner(), runner) << "one runner for every wait";
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

// --- waiting for a routine -------------------------------------------------------------------

TEST_F(TaskTest, FirstStepOfAWaitedForRoutineRunsInsideTheWait) {
    Task task = Await(&journal, "t", Ticker(&journal, "r", 2));
    // No Step has run yet: r0 was written while Await was still being called.
    EXPECT_EQ(Take(), (Journal{"t.before0", "r0"}));
    EXPECT_FALSE(task.IsCompleted());
}

TEST_F(TaskTest, RoutineEndingInItsFirstStepDoesNotGiveUpTheFrame) {
    Task outside = Await(&journal, "t", Ticker(&journal, "r", 0));
    // All three lines carry frame 0, so the task went on and finished before the call returned.
    EXPECT_EQ(Take(), (Journal{"t.before0", "r.end0", "t.after0"}));
    EXPECT_TRUE(outside.IsCompleted());

    // Inside a frame the task goes on within the same Update.
    class Turn : public Cloneable<Turn, Behaviour> {
    public:
        explicit Turn(Journal* journal) : _journal(journal) {}
        Turn(const Turn& o) : Cloneable(o), _journal(o._journal) {}  // a copy has no task yet

    protected:
        void Update() override {
            // A task that has been started has an id, so later updates do not start a second one.
            if (_task.Id()) return;
            _task = Await(_journal, "u", Ticker(_journal, "q", 0));
            _journal->push_back("Update returns");
        }

    private:
        Journal* _journal;
        Task _task;
    };
    engine.CreateObject("turn").AddComponent<Turn>(&journal);
    Step();
    // "Update returns" comes last, which shows that the whole wait was over inside the call made
    // by Update.
    EXPECT_EQ(Take(), (Journal{"u.before1", "q.end1", "u.after1", "Update returns"}));
}

TEST_F(TaskTest, WaitingTaskResumesInsideTheStepInWhichTheRoutineEnds) {
    Host& host = engine.CreateObject("host").AddComponent<Host>(&journal);
    Task task = Await(&journal, "t", Ticker(&journal, "r", 2));
    host.StartCoroutine(Ticker(&journal, "b", 3));  // steps after the waited-for routine
    Take();
    Step();
    EXPECT_EQ(Take(), (Journal{"Update1", "r1", "b1"}));
    Step();
    // t.after2 stands between r.end2 and b2. The task is therefore resumed from within the step of
    // the routine it waited for, not in a later pass over the frame once the other routines have
    // run.
    EXPECT_EQ(Take(), (Journal{"Update2", "r.end2", "t.after2", "b2"}));
    EXPECT_TRUE(task.IsCompleted());
}

TEST_F(TaskTest, WaitedForRoutineKeepsTheTimeItAskedFor) {
    struct Case {
        bool realtime;
        float timeScale;
        // At scale 0.5 a 0.125 s frame adds 0.0625 s of game time, so 0.25 s takes four frames.
        // Real time ignores the scale and takes two, even at scale 0.
        const char* resumedAfter;
    };
    // 0.125 s frames; a 0.25 s wait.
    const Case cases[] = {
        {false, 1.0f, "t.after2"},
        {false, 0.5f, "t.after4"},
        {true, 0.5f, "t.after2"},
        {true, 0.0f, "t.after2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.realtime ? "realtime" : "game time") + " at scale " +
                     std::to_string(c.timeScale));
        // Each case gets a new engine, so its frames count from 0 and the expected lines can name
        // them outright.
        Engine local;
        local.SetTimeScale(c.timeScale);
        Journal j;
        Task task = Await(&j, "t", Sleep(0.25f, c.realtime));
        // Five frames go one past the slowest case, which resumes in frame 4.
        for (int i = 0; i < 5; ++i) local.Step(0.125f);
        EXPECT_EQ(j, (Journal{"t.before0", c.resumedAfter}));
    }
}

// --- waiting for a task ----------------------------------------------------------------------

TEST_F(TaskTest, TaskWaitingForACompletedTaskGoesOnAtOnce) {
    Task done = Nothing();
    ASSERT_TRUE(done.IsCompleted());
    Task waiter = AwaitTask(&journal, "w", &done);
    EXPECT_EQ(Take(), (Journal{"w.before0", "w.after0"}));
    EXPECT_TRUE(waiter.IsCompleted());
}

TEST_F(TaskTest, TaskWaitingForARunningTaskResumesWhenItCompletes) {
    Task child = Await(&journal, "c", Ticker(&journal, "r", 2));
    Task parent = AwaitTask(&journal, "p", &child);
    EXPECT_EQ(Take(), (Journal{"c.before0", "r0", "p.before0"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"r1"}));
    EXPECT_FALSE(parent.IsCompleted());
    Step();
    // One ending runs up the whole chain in a single frame: the routine ends, which finishes the
    // child, which resumes the parent.
    EXPECT_EQ(Take(), (Journal{"r.end2", "c.after2", "p.after2"}));
    EXPECT_TRUE(parent.IsCompleted());
}

TEST_F(TaskTest, EveryTaskWaitingForTheSameTaskResumes) {
    Task child = Await(&journal, "c", Ticker(&journal, "r", 1));
    Task first = AwaitTask(&journal, "p", &child);
    Task second = AwaitTask(&journal, "q", &child);
    Take();
    Step();
    // The waiters resume in the order in which they began to wait, within the same step.
    EXPECT_EQ(Take(), (Journal{"r.end1", "c.after1", "p.after1", "q.after1"}));
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
}

TEST_F(TaskTest, EveryTaskWaitingForAFailingTaskGetsTheError) {
    // Declared before the tasks, so it is destroyed after them and still captures what they log
    // when they are dropped at the end of the test.
    LogCapture log;
    Task failing = FailAfter(1, "shared error");
    Task first = Catch(&journal, std::move(failing));
    Step();
    EXPECT_EQ(journal, (Journal{"caught shared error"}));

    journal.clear();
    Task child = FailAfter(1, "both see it");
    Task a = AwaitTask(&journal, "a", &child);
    Task b = AwaitTask(&journal, "b", &child);
    Step();
    EXPECT_TRUE(a.IsFaulted());
    EXPECT_TRUE(b.IsFaulted());
    // Neither task reached its ".after" line: the error was thrown at the co_await in both. The
    // frame is 1 because the first half of the test used one step.
    EXPECT_EQ(journal, (Journal{"a.before1", "b.before1"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "held tasks log when dropped unobserved";
}

// --- errors ----------------------------------------------------------------------------------

TEST_F(TaskTest, ErrorInAWaitedForRoutineIsLoggedOnceAndTheWaiterNeverResumes) {
    struct Case {
        const char* name;
        int stepsBeforeThrow;
    };
    for (const Case& c : {Case{"in the first step", 0}, Case{"in a later step", 2}}) {
        SCOPED_TRACE(c.name);
        // The previous case ends in the Menu scene, so each case begins by going back to Game.
        engine.LoadSceneNow("Game");
        LogCapture log;
        // Taken before the wait, so the checks below count only the task made here.
        const size_t tasks = routines().LiveTasks();
        Task task = Await(&journal, "t", ThrowAfter(c.stepsBeforeThrow, "Figure not recognised"));
        for (int i = 0; i < 5; ++i) Step();
        EXPECT_EQ(log.Texts(LogLevel::Error), (std::vector<std::string>{"Figure not recognised"}));
        // Frames keep counting across the cases, so the starting frame is found by going back the
        // five steps just made.
        EXPECT_EQ(Take(), (Journal{"t.before" + std::to_string(engine.Time().FrameCount - 5)}));
        EXPECT_FALSE(task.IsCompleted());
        EXPECT_EQ(routines().RunningRoutines(), 0u) << "the wrapper stopped";
        EXPECT_EQ(routines().LiveTasks(), tasks + 1) << "suspended for good, until its scene goes";

        // Unloading the scene destroys the suspended task. The handle outlives it and must report
        // it as not alive, and the error must not be logged a second time.
        engine.LoadSceneNow("Menu");
        EXPECT_EQ(routines().LiveTasks(), tasks);
        EXPECT_FALSE(task.IsAlive());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
}

TEST_F(TaskTest, DroppedTaskThatFailsWritesItsErrorToTheLog) {
    LogCapture log;
    // The returned handle is discarded, so the task is dropped at the end of this statement with
    // its error unseen.
    FailNow("Cannot spawn predefined figure 1 (4, 2)");
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Cannot spawn predefined figure 1 (4, 2)"}));

    log.Clear();
    // Dropping the handle does not stop a running task: it goes on and fails two steps later.
    FailAfter(2, "mission failed");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Two steps reach the failure, and the third shows that it is not logged again.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(log.Texts(LogLevel::Error), (std::vector<std::string>{"mission failed"}));
    EXPECT_EQ(routines().LiveTasks(), 0u);
}

TEST_F(TaskTest, HeldTaskThatFailsIsFaultedAndLogsWhenDroppedUnobserved) {
    LogCapture log;
    {
        Task held = FailNow("held");
        EXPECT_TRUE(held.IsCompleted());
        EXPECT_TRUE(held.IsFaulted());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
    // The handle went out of scope without anyone having waited for the task, and that is when the
    // error is written.
    EXPECT_EQ(log.Texts(LogLevel::Error), (std::vector<std::string>{"held"}));
}

TEST_F(TaskTest, ErrorPassesToTheTaskThatWaitsForTheFailingTask) {
    LogCapture log;
    Task caught = Catch(&journal, FailAfter(1, "late error"));
    Task caughtAtOnce = Catch(&journal, FailNow("early error"));
    for (int i = 0; i < 3; ++i) Step();
    // The early error comes first although its task was started second: it is caught inside the
    // call, while the late one needs a step.
    EXPECT_EQ(journal, (Journal{"caught early error", "caught late error"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a handled error is not logged";

    // Unhandled, it ends the waiting task too, and is logged once, by the task nobody waits for.
    PassOn(FailAfter(1, "passed on"));
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(log.Texts(LogLevel::Error), (std::vector<std::string>{"passed on"}));
}

// --- who stops what --------------------------------------------------------------------------

/// Starts a turn that waits for a routine, the way game behaviours do.
class Maker : public Cloneable<Maker, Behaviour> {
public:
    Maker(Journal* journal, int* steps) : _journal(journal), _steps(steps) {}
    // The turn is left out of the copy, so a clone starts with no task of its own and gets one in
    // its own Start.
    Maker(const Maker& o) : Cloneable(o), _journal(o._journal), _steps(o._steps) {}

protected:
    void Start() override { _turn = Turn(_journal, _steps); }

private:
    // Static, with pointers passed in, so the coroutine does not hold the Maker. It has to keep
    // running after that object is destroyed, and the test's counter outlives it.
    static Routine Count(int* steps, int n) {
        for (int i = 0; i < n; ++i) {
            ++*steps;
            co_await NextFrame{};
        }
    }
    static Task Turn(Journal* journal, int* steps) {
        co_await Count(steps, 4);
        journal->push_back("turn done");
    }
    Journal* _journal;
    int* _steps;
    Task _turn;
};

TEST_F(TaskTest, WaitedForRoutineIsNotStoppedWithTheObjectThatMadeIt) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*end)(Engine&, GameObject&);
    };
    const Case cases[] = {
        {"deactivated", [](Engine&, GameObject& go) { go.SetActive(false); }},
        {"destroyed now", [](Engine& e, GameObject& go) { e.DestroyImmediate(go); }},
        {"destroyed at frame end", [](Engine& e, GameObject& go) { e.Destroy(go); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        int steps = 0;
        GameObject& go = engine.CreateObject("maker");
        go.AddComponent<Maker>(&j, &steps);
        Step();
        // The first count happens inside Start, in this step. An assertion here makes sure that
        // the object is ended in mid-turn.
        ASSERT_EQ(steps, 1);
        c.end(engine, go);
        // Three steps bring the count from 1 to 4, and the fourth lets the routine end and the
        // turn write its line.
        for (int i = 0; i < 4; ++i) Step();
        EXPECT_EQ(steps, 4);
        EXPECT_EQ(j, (Journal{"turn done"}));
        EXPECT_EQ(routines().RunningRoutines(), 0u);
        // Clears what the case left behind, such as the object that was only deactivated.
        engine.LoadSceneNow("Game");
    }
}

// --- ownership -------------------------------------------------------------------------------

TEST_F(TaskTest, FinishedTasksAndRoutinesAreFreed) {
    {
        Task held = Await(&journal, "held", Ticker(&journal, "r", 2));
        // Nobody keeps this handle, so the task must be freed when it finishes; the same goes for
        // the waiter on child below.
        Await(&journal, "dropped", Ticker(&journal, "s", 3));
        Task child = Await(&journal, "c", Ticker(&journal, "q", 1));
        AwaitTask(&journal, "p", &child);
        for (int i = 0; i < 4; ++i) Step();
        EXPECT_EQ(routines().RunningRoutines(), 0u);
        EXPECT_EQ(routines().LiveTasks(), 2u) << "held tasks stay until dropped";
    }
    EXPECT_EQ(routines().LiveTasks(), 0u);
}

TEST_F(TaskTest, SceneUnloadFreesItsTasksAndWrappedRoutinesWithoutResumingThem) {
    Task held = Await(&journal, "held", Ticker(&journal, "r", 10));
    Await(&journal, "dropped", Ticker(&journal, "s", 10));
    Task child = Await(&journal, "c", Ticker(&journal, "q", 10));
    AwaitTask(&journal, "p", &child);
    Step();
    // Three routines but four tasks: the last one waits for a task, which needs no routine.
    EXPECT_EQ(routines().RunningRoutines(), 3u);
    EXPECT_EQ(routines().LiveTasks(), 4u);
    Take();

    engine.LoadSceneNow("Menu");
    EXPECT_EQ(routines().RunningRoutines(), 0u);
    EXPECT_EQ(routines().LiveTasks(), 0u);
    EXPECT_TRUE(engine.Resolve(routines().SharedRunner())) << "the runner itself stays";
    // Twelve steps would outlast the ten-step tickers, so any survivor would have written to the
    // journal by now.
    for (int i = 0; i < 12; ++i) Step();
    EXPECT_EQ(Take(), Journal{});
    EXPECT_FALSE(held.IsAlive());
    // A task that was cut off counts as neither alive nor completed.
    EXPECT_FALSE(held.IsCompleted());
}

/// A behaviour whose member sequence touches the behaviour after every wait, as a game's turn
/// does; reloading the scene mid-turn must not resume it into a destroyed object.
class Board : public Cloneable<Board, Behaviour> {
public:
    int moves = 0;
    // Counts living boards, clones included, so the test can tell whether a reload left one
    // behind.
    static int s_instances;
    Board() { ++s_instances; }
    Board(const Board& o) : Cloneable(o), moves(o.moves) { ++s_instances; }
    ~Board() override { --s_instances; }

protected:
    void Start() override {
        _turn = Turn();
        Nested();  // fire-and-forget
    }
    void Update() override {
        // Turn and Inner both add a move when their first Move ends, so the count reaches 2 in one
        // frame. The next Update then asks for the reload while both are suspended in a new Move.
        if (moves == 2) GetGameObject().GetEngine().LoadScene("Game");  // a restart, mid-turn
    }

private:
    static Routine Move() {
        co_await NextFrame{};
        co_await NextFrame{};
    }
    // As a member coroutine it keeps a plain pointer to the board, so being resumed after the
    // board is destroyed would write to freed memory. Unloading the scene has to free it
    // unresumed.
    Task Turn() {
        for (;;) {
            co_await Move();
            ++moves;
        }
    }
    Task Inner() {
        co_await Move();
        ++moves;
        co_await Move();
    }
    Task Nested() {
        co_await Inner();
        ++moves;
    }
    Task _turn;
};
int Board::s_instances = 0;

TEST_F(TaskTest, ReloadingASceneWithSuspendedTasksTouchesNothingFreed) {
    // Registers Game again, now with a board, so every load of it, including those the board asks
    // for, makes a new one.
    engine.RegisterScene("Game", [](Engine& e) { e.CreateObject("board").AddComponent<Board>(); });
    engine.LoadSceneNow("Game");
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Board::s_instances, 1);
    // One board accounts for the tasks Turn, Nested and Inner and for two Moves at a time. Twenty
    // steps cover several restarts, so leftovers from each would push the counts past these
    // bounds.
    EXPECT_LE(routines().LiveTasks(), 4u);
    EXPECT_LE(routines().RunningRoutines(), 2u);
    engine.LoadSceneNow("Menu");
    EXPECT_EQ(Board::s_instances, 0);
    EXPECT_EQ(routines().LiveTasks(), 0u);
    EXPECT_EQ(routines().RunningRoutines(), 0u);
}

// The second routine is created only when the first has ended, so it can start under a different
// scene from the one the task began in.
Task TwoWaits(Journal* journal) {
    co_await Ticker(journal, "a", 1);
    co_await Ticker(journal, "b", 1);
    journal->push_back("done" + Frame());
}

TEST_F(TaskTest, WaitedForRoutineBelongsToTheWaitingTasksScene) {
    // A task of the persistent scene (made before any scene) waits again after a scene load;
    // its routine must not die with that scene.
    Engine fresh;
    fresh.RegisterScene("Game", [](Engine&) {});
    fresh.RegisterScene("Menu", [](Engine&) {});
    Journal j;
    // No scene is loaded yet, so the task belongs to the persistent scene.
    Task task = TwoWaits(&j);
    fresh.LoadSceneNow("Game");
    fresh.Step(0.125f);  // a ends, b starts
    // Routine b started while Game was loaded. If it belonged to that scene it would die here, and
    // the task would never reach done2.
    fresh.LoadSceneNow("Menu");
    fresh.Step(0.125f);
    EXPECT_EQ(j, (Journal{"a0", "a.end1", "b1", "b.end2", "done2"}));
    EXPECT_TRUE(task.IsCompleted());
}

}  // namespace
}  // namespace upshot
