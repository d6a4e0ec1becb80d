/*
 * Runs routines frame by frame and lets tasks wait for them or for one another. Launch stores a
 * routine in a pool, appends its id to the start order and takes its first step at once; ResumeDue
 * takes later steps when the recorded wait is over. Waiting tasks are kept as ids and looked up
 * again before use, because running or destroying one frame can free others. A routine that ends
 * resumes its continuation task; a task that ends hands its error to its waiters, then resumes
 * them.
 */
#include "platform/Coroutines.h"

#include <stdexcept>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {

// The pointer must hold an exception, since rethrowing a null one is undefined; a thrown value not
// derived from std::exception gets the fixed text.
std::string DescribeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// --- Routine waits ---------------------------------------------------------------------------

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::NextFrame;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::GameTime;
    // Stored as an absolute time for Due to compare: a 0.5 s wait begun at game time 10.0 ends in
    // the first frame at or past 10.5. A wait of zero still takes until a later frame, because
    // ResumeDue skips a routine already stepped in this one.
    resumeAt = Engine::Current().Time().GameTime + double(w.Seconds);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = WaitKind::RealTime;
    resumeAt = Engine::Current().Time().RealTime + double(w.Seconds);
    return {};
}

// --- the runner ----------------------------------------------------------------------------

namespace {
/// The behaviour on the shared runner object; it only marks the object.
class SharedRoutineRunner final : public Cloneable<SharedRoutineRunner, Behaviour> {};
}  // namespace

Coroutines::~Coroutines() {
    DestroyAll();
}

CoroutineId Coroutines::Start(Routine routine, ObjectId owner, SceneId scene, StartResult* result,
                              const void* starter) {
    return Launch(std::move(routine), owner, starter, scene, result);
}

CoroutineId Coroutines::StartWrapped(Routine routine, StartResult* result) {
    return StartWrapped(std::move(routine), _engine.ActiveScene(), result);
}

CoroutineId Coroutines::StartWrapped(Routine routine, SceneId scene, StartResult* result) {
    // The id is resolved too, so a runner object that has since been destroyed is replaced by a
    // new one.
    if (!_sharedRunner || !_engine.Resolve(_sharedRunner)) {
        GameObject& go = _engine.CreatePersistentObject("[SharedRoutineRunner]");
        go.AddComponent<SharedRoutineRunner>();
        _sharedRunner = go.Id();
    }
    return Launch(std::move(routine), _sharedRunner, nullptr, scene, result);
}

CoroutineId Coroutines::Launch(Routine routine, ObjectId owner, const void* starter, SceneId scene,
                               StartResult* result) {
    if (!routine.Valid()) {
        if (result) *result = StartResult::Completed;
        return {};
    }
    RoutineEntry entry;
    entry.frame = routine.Release();
    entry.owner = owner;
    entry.starter = starter;
    entry.scene = scene;
    CoroutineId id = _routines.Add(entry);
    // Queued before the first step, so a routine started inside that step comes after this one in
    // the order.
    _order.push_back(id);
    StartResult r = StepEntry(id);
    if (result) *result = r;
    return r == StartResult::Running ? id : CoroutineId{};
}

// Resumes the frame once, then settles its fate in this order: error, end, requested stop,
// otherwise still running. The id must name a live entry that is not in the middle of a step.
Coroutines::StartResult Coroutines::StepEntry(CoroutineId id) {
    {
        RoutineEntry& e = *_routines.Get(id);
        e.running = true;
        e.lastFrame = _engine.Time().FrameCount;
        auto frame = e.frame;
        frame.resume();  // may start other routines: `e` may move
    }
    // Still there: a stop asked for while it ran only marks it.
    RoutineEntry& e = *_routines.Get(id);
    e.running = false;
    auto& promise = e.frame.promise();
    if (promise.error) {
        // The wrapper stops; a waiting task never resumes.
        std::exception_ptr error = promise.error;
        CoroutineId continuation = e.continuation;
        FreeRoutine(id);
        Log::Error(DescribeException(error));
        if (continuation) MarkAbandoned(continuation);
        return StartResult::Faulted;
    }
    // Tested before the stop request: a routine that asks for its own stop and then runs to its
    // end still resumes its task, while one that yields after asking is freed without doing so.
    if (e.frame.done()) {
        CoroutineId continuation = e.continuation;
        FreeRoutine(id);
        if (continuation) ResumeTask(continuation);
        return StartResult::Completed;
    }
    if (e.stopRequested) {
        FreeRoutine(id);
        return StartResult::Completed;
    }
    return StartResult::Running;
}

// The entry leaves the pool before the frame is destroyed, so a callback that stops the same id
// finds nothing to destroy again. The id stays in _order until ResumeDue drops it.
void Coroutines::FreeRoutine(CoroutineId id) {
    RoutineEntry e = _routines.Remove(id);
    if (e.frame) e.frame.destroy();  // locals' destructors may call back into the runner
}

void Coroutines::StopEntry(CoroutineId id) {
    RoutineEntry* e = _routines.Get(id);
    if (!e) return;
    if (e->running) {
        // Destroying a frame that is executing is undefined; StepEntry frees it when it yields.
        e->stopRequested = true;
        return;
    }
    FreeRoutine(id);
}

void Coroutines::Stop(CoroutineId id) {
    StopEntry(id);
}

void Coroutines::StopOwnedBy(ObjectId owner) {
    for (uint32_t i = 1; i < _routines.End(); ++i) {
        const RoutineEntry* e = _routines.At(i);
        if (e && e->owner == owner) StopEntry(_routines.IdAt(i));
    }
}

void Coroutines::StopStartedBy(const void* starter) {
    // Routines started without a starter, the wrapped ones among them, hold null here and must not
    // all match.
    if (!starter) return;
    for (uint32_t i = 1; i < _routines.End(); ++i) {
        const RoutineEntry* e = _routines.At(i);
        if (e && e->starter == starter) StopEntry(_routines.IdAt(i));
    }
}

bool Coroutines::IsRunning(CoroutineId id) const {
    const RoutineEntry* e = _routines.Get(id);
    return e && !e->stopRequested;
}

void Coroutines::SetContinuation(CoroutineId routine, CoroutineId task) {
    if (RoutineEntry* e = _routines.Get(routine)) e->continuation = task;
}

bool Coroutines::Due(const RoutineEntry& e, const TimeState& time) const {
    const auto& p = e.frame.promise();
    switch (p.wait) {
        case WaitKind::NextFrame:
            return true;
        case WaitKind::GameTime:
            return time.GameTime >= p.resumeAt;
        case WaitKind::RealTime:
            return time.RealTime >= p.resumeAt;
    }
    return true;
}

void Coroutines::ResumeDue(const TimeState& time) {
    // Routines started during this phase are appended to _order; they have stepped already in
    // this frame and are skipped by the lastFrame test. Ids carry the generation, so a slot
    // reused by a later start is stepped at its new place in the order, not the old one.
    for (size_t k = 0; k < _order.size(); ++k) {
        // The time passed in must be that of the engine's current frame, because StepEntry stamps
        // lastFrame from the engine and the next test compares the two.
        const RoutineEntry* e = _routines.Get(_order[k]);
        if (!e || e->running || e->stopRequested || e->lastFrame == time.FrameCount) continue;
        if (!Due(*e, time)) continue;
        StepEntry(_order[k]);
    }
    // Ended ids are squeezed out only after the walk, so k stays right during it. With b ended,
    // [a, b, c] becomes [a, c].
    size_t w = 0;
    for (size_t k = 0; k < _order.size(); ++k)
        if (_routines.Get(_order[k])) _order[w++] = _order[k];
    _order.resize(w);
}

// --- tasks -----------------------------------------------------------------------------------

CoroutineId Coroutines::RegisterTask(std::coroutine_handle<> frame, SceneId scene) {
    return _tasks.Add(TaskEntry{frame, scene});
}

void Coroutines::UnregisterTask(CoroutineId id) {
    _tasks.Remove(id);
}

Task::promise_type* Coroutines::ResolveTask(CoroutineId id) const {
    const TaskEntry* t = _tasks.Get(id);
    if (!t) return nullptr;
    // The pool stores an untyped handle, so this holds only while each registered frame is a Task
    // frame. The pointer dies with the frame: resolve again after running other code.
    return &Task::Handle::from_address(t->frame.address()).promise();
}

void Coroutines::ResumeTask(CoroutineId id) {
    if (_destroying) return;
    Task::promise_type* p = ResolveTask(id);
    if (!p || p->done) return;
    Task::Handle::from_promise(*p).resume();
}

// Spreads along the waiters: if C waits for B and B for A, marking A marks all three. The test of
// abandoned ends the recursion when a task is reached twice.
void Coroutines::MarkAbandoned(CoroutineId id) {
    Task::promise_type* p = ResolveTask(id);
    if (!p || p->abandoned || p->done) return;
    p->abandoned = true;
    for (CoroutineId waiting : p->continuations) MarkAbandoned(waiting);
}

void Coroutines::DestroyScene(SceneId scene) {
    // Saved and restored so that a nested call from a destructor does not let tasks resume while
    // the outer call is still destroying frames.
    bool wasDestroying = _destroying;
    _destroying = true;
    for (uint32_t i = 1; i < _routines.End(); ++i) {
        const RoutineEntry* e = _routines.At(i);
        if (e && e->scene == scene) StopEntry(_routines.IdAt(i));
    }
    for (uint32_t i = 1; i < _tasks.End(); ++i) {
        const TaskEntry* t = _tasks.At(i);
        if (!t || t->scene != scene) continue;
        _tasks.Remove(_tasks.IdAt(i)).frame.destroy();
    }
    _destroying = wasDestroying;
}

void Coroutines::DestroyAll() {
    _destroying = true;
    for (uint32_t i = 1; i < _routines.End(); ++i) StopEntry(_routines.IdAt(i));
    for (uint32_t i = 1; i < _tasks.End(); ++i)
        if (_tasks.At(i)) _tasks.Remove(_tasks.IdAt(i)).frame.destroy();
    _order.clear();
    _destroying = false;
}

// --- Task ----------------------------------------------------------------------------------

Task::promise_type::promise_type() {
    Engine& engine = Engine::Current();
    scene = engine.ActiveScene();
    id = engine.Routines().RegisterTask(Handle::from_promise(*this), scene);
}

// Marks the task done, passes on its error, frees a detached frame, then resumes the waiters. A
// frame that is not detached stays registered, so a Task or a later await can still read its
// outcome.
std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    p.done = true;
    Coroutines& runner = Engine::Current().Routines();
    // Hand the outcome to every waiting task now: a waiter that runs first may free this frame.
    std::vector<CoroutineId> waiting = std::move(p.continuations);
    for (CoroutineId id : waiting)
        if (promise_type* w = runner.ResolveTask(id); w && !w->done) {
            w->handedError = p.error;
            if (p.error) p.observed = true;
        }
    if (p.detached) {
        if (p.error && !p.observed) Log::Error(DescribeException(p.error));
        runner.UnregisterTask(p.id);
        h.destroy();
    }
    // Nothing below may touch `p` or `h`.
    if (waiting.empty()) return std::noop_coroutine();
    // All but the last waiter run in nested calls; the last is returned and entered by symmetric
    // transfer, so a chain of single waiters does not deepen the stack. With three waiters, 0 and
    // 1 run here and 2 is returned.
    for (size_t i = 0; i + 1 < waiting.size(); ++i) runner.ResumeTask(waiting[i]);
    // Resolved only now, because a waiter resumed above may have freed it.
    if (promise_type* last = runner.ResolveTask(waiting.back()); last && !last->done)
        return Handle::from_promise(*last);
    return std::noop_coroutine();
}

// Takes the routine's first step here. Completed lets the task go on without suspending; Running
// suspends it with entry set; Faulted suspends it too, and await_suspend then marks it abandoned.
bool Task::RoutineAwaiter::await_ready() {
    Coroutines::StartResult result;
    entry = Engine::Current().Routines().StartWrapped(std::move(routine), scene, &result);
    faulted = result == Coroutines::StartResult::Faulted;
    return result == Coroutines::StartResult::Completed;
}

void Task::RoutineAwaiter::await_suspend(Handle waiting) {
    // A faulted routine leaves no entry: the waiting task never resumes (it is freed with its
    // scene).
    Coroutines& runner = Engine::Current().Routines();
    // The continuation can be set only after the first step, so a routine that ended within that
    // step has to be dealt with in await_ready.
    if (faulted)
        runner.MarkAbandoned(waiting.promise().id);
    else if (entry)
        runner.SetContinuation(entry, waiting.promise().id);
}

bool Task::TaskAwaiter::await_ready() {
    promise_type* p = Engine::Current().Routines().ResolveTask(awaited);
    return !p || p->done;
}

void Task::TaskAwaiter::await_suspend(Handle waiting) {
    waiter = &waiting.promise();
    Coroutines& runner = Engine::Current().Routines();
    if (promise_type* p = runner.ResolveTask(awaited)) {
        p->continuations.push_back(waiter->id);
        // The mark was spread before this waiter joined the list, so it is passed on here.
        if (p->abandoned) runner.MarkAbandoned(waiter->id);
    }
}

void Task::TaskAwaiter::await_resume() {
    // A set waiter means the task did suspend. The awaited frame may be gone by now, so the error
    // comes from the waiter's own promise, and the exchange clears it for the next await.
    if (waiter) {
        // Resumed by the completing task, which handed over its outcome.
        if (std::exception_ptr error = std::exchange(waiter->handedError, {}))
            std::rethrow_exception(error);
        return;
    }
    promise_type* p = Engine::Current().Routines().ResolveTask(awaited);
    if (p && p->error) {
        p->observed = true;
        std::rethrow_exception(p->error);
    }
}

bool Task::IsCompleted() const {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return false;
    auto* p = engine->Routines().ResolveTask(_id);
    return p && p->done;
}

bool Task::IsAbandoned() const {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return false;
    auto* p = engine->Routines().ResolveTask(_id);
    return p && p->abandoned;
}

bool Task::IsFaulted() const {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return false;
    auto* p = engine->Routines().ResolveTask(_id);
    return p && p->done && p->error;
}

bool Task::IsAlive() const {
    Engine* engine = Engine::CurrentOrNull();
    return engine && engine->Routines().ResolveTask(_id) != nullptr;
}

// Gives up the handle: an unfinished task frees itself in FinalAwaiter, a finished one is freed
// here after logging an error that was not observed. Clearing _id first makes a second call do
// nothing.
void Task::Detach() {
    if (!_id) return;
    Engine* engine = Engine::CurrentOrNull();
    CoroutineId id = std::exchange(_id, {});
    if (!engine) return;
    Coroutines& runner = engine->Routines();
    promise_type* p = runner.ResolveTask(id);
    if (!p) return;
    if (!p->done) {
        p->detached = true;
        return;
    }
    if (p->error && !p->observed) Log::Error(DescribeException(p->error));
    auto h = Handle::from_promise(*p);
    runner.UnregisterTask(id);
    h.destroy();
}

}  // namespace upshot
