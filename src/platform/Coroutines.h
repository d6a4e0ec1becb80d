#pragma once
/// The runner of routines and the registry of tasks, owned by the engine. Routines run in start
/// order in phase 5 of the frame; a routine that stepped in this frame already (its first step,
/// inside the call that started it) waits for the next.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Handle.h"
#include "platform/SlotPool.h"

namespace upshot {

class Engine;
struct TimeState;

class Coroutines {
public:
    explicit Coroutines(Engine& engine) : _engine(engine) {}
    ~Coroutines();
    Coroutines(const Coroutines&) = delete;
    Coroutines& operator=(const Coroutines&) = delete;

    enum class StartResult { Running, Completed, Faulted };

    /// Starts a routine owned by `owner` (stopped when it is deactivated or destroyed) in
    /// `scene`, and runs its first step now. `starter` is the behaviour that started it, if any
    /// (StopStartedBy).
    CoroutineId Start(Routine routine, ObjectId owner, SceneId scene, StartResult* result = nullptr,
                      const void* starter = nullptr);
    /// Starts a routine on the shared runner for a task of `scene` that waits for it.
    CoroutineId StartWrapped(Routine routine, SceneId scene, StartResult* result);
    /// The same for a task of the active scene.
    CoroutineId StartWrapped(Routine routine, StartResult* result);
    /// Stops a routine; from inside its own step the stop takes effect when the step ends.
    void Stop(CoroutineId id);
    /// Stops every routine of an object (it was deactivated or destroyed).
    void StopOwnedBy(ObjectId owner);
    /// Stops every routine one behaviour started (StopAllCoroutines, the behaviour removed).
    void StopStartedBy(const void* starter);
    bool IsRunning(CoroutineId id) const;
    /// The task to resume in the step in which the routine ends.
    void SetContinuation(CoroutineId routine, CoroutineId task);
    size_t RunningRoutines() const { return _routines.Count(); }

    /// Phase 5 of the frame.
    void ResumeDue(const TimeState& time);

    /// The shared runner object, created on first use in the persistent scene; null before.
    ObjectId SharedRunner() const { return _sharedRunner; }

    // --- tasks -------------------------------------------------------------------------------
    CoroutineId RegisterTask(std::coroutine_handle<> frame, SceneId scene);
    void UnregisterTask(CoroutineId id);
    Task::promise_type* ResolveTask(CoroutineId id) const;
    /// Resumes a suspended task now, if it still exists.
    void ResumeTask(CoroutineId id);
    /// Marks a task, and every task waiting for it, as never to resume.
    void MarkAbandoned(CoroutineId id);
    size_t LiveTasks() const { return _tasks.Count(); }

    /// Frees every routine and task of `scene`, without resuming anything.
    void DestroyScene(SceneId scene);
    /// Frees everything (engine shutdown).
    void DestroyAll();

private:
    struct RoutineEntry {
        Routine::Handle frame;
        ObjectId owner;
        const void* starter = nullptr;
        SceneId scene = 0;
        uint64_t lastFrame = 0;
        CoroutineId continuation;
        bool running = false;
        bool stopRequested = false;
    };
    struct TaskEntry {
        std::coroutine_handle<> frame;
        SceneId scene = 0;
    };

    CoroutineId Launch(Routine routine, ObjectId owner, const void* starter, SceneId scene,
                       StartResult* result);
    /// Frees a routine now, or when its step ends if it is running.
    void StopEntry(CoroutineId id);
    /// Runs one step; returns how the routine stands afterwards.
    StartResult StepEntry(CoroutineId id);
    void FreeRoutine(CoroutineId id);
    bool Due(const RoutineEntry& e, const TimeState& time) const;

    Engine& _engine;
    SlotPool<RoutineEntry, CoroutineId> _routines;
    std::vector<CoroutineId> _order;  // start order; ids of ended routines are dropped lazily
    SlotPool<TaskEntry, CoroutineId> _tasks;
    ObjectId _sharedRunner;
    bool _destroying = false;
};

/// Describes an exception for the log.
std::string DescribeException(const std::exception_ptr& error);

}  // namespace upshot
