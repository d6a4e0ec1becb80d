#pragma once
/// Frame-stepped routines and asynchronous sequences as C++20 coroutines.
///
/// A `Routine` is resumed by the engine's frame loop once per frame, or when the wait it asked for
/// has elapsed:
///     Routine Blink() { for (;;) { Toggle(); co_await WaitForSeconds(0.5f); } }
/// It is started on a behaviour (`Behaviour::StartCoroutine`, stops with that behaviour) and its
/// first step runs inside the call that starts it.
///
/// A `Task` is an asynchronous sequence: it runs at once until its first wait and can wait for a
/// routine or for another task:
///     Task Turn() { co_await MoveFigure(); co_await SpawnFigures(); }
/// Waiting for a routine runs it wrapped on the shared runner (created on first use, kept across
/// scene loads, never stopped by the game). The routine's first step runs inside the wait; if it
/// ends there, the task goes on without giving up the frame. Otherwise the task resumes in the
/// very step, and frame, in which the routine ends. A task waiting for a finished task goes on at
/// once; every task waiting for a running task resumes when it completes, in the order they
/// began to wait. An error inside a waited-for routine is logged and stops the wrapper; the
/// waiting task then never resumes. An error inside a task passes to the tasks waiting for it; a
/// task nobody waits for (its `Task` dropped) writes its error to the log.
///
/// Ownership: every routine and task belongs to the scene that was active when it started and is
/// freed when it ends or when that scene unloads, a task that will never resume included.

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "platform/CoroutineSupport.h"
#include "platform/Ids.h"

namespace upshot {

/// The routine waits for the next frame.
struct NextFrame {};
/// The routine waits until `seconds` of game time have passed (resumes in a later frame).
struct WaitForSeconds {
    float Seconds;
};
/// The routine waits until `seconds` of unscaled real time have passed.
struct WaitForSecondsRealtime {
    float Seconds;
};

enum class WaitKind : uint8_t { NextFrame, GameTime, RealTime };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::NextFrame;
        double resumeAt = 0;  ///< for timed waits, on the clock named by `wait`
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return bool(_h); }
    /// Hands the coroutine frame to the runner.
    Handle Release() { return std::exchange(_h, {}); }

private:
    explicit Routine(Handle h) : _h(h) {}
    void Reset() {
        if (_h) _h.destroy();
        _h = {};
    }
    Handle _h;
};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    /// Waits for a routine wrapped on the shared runner (see the file comment).
    struct RoutineAwaiter {
        Routine routine;
        SceneId scene;  ///< the waiting task's scene, which the wrapped routine belongs to
        CoroutineId entry;
        bool faulted = false;  ///< the routine failed in its first step
        bool await_ready();
        void await_suspend(Handle waiting);
        void await_resume() {}
    };

    /// Waits for another task.
    struct TaskAwaiter {
        CoroutineId awaited;
        promise_type* waiter = nullptr;  ///< set once suspended
        bool await_ready();
        void await_suspend(Handle waiting);
        void await_resume();
    };

    struct promise_type {
        CoroutineId id;
        SceneId scene = 0;
        bool done = false;
        bool detached = false;  ///< nobody holds the Task any more
        bool observed = false;  ///< a waiting task has taken the error
        /// It waits, directly or through other tasks, for a routine that failed: it will never
        /// resume. Owners use it to recover (the frame itself is freed with its scene).
        bool abandoned = false;
        std::exception_ptr error;
        std::vector<CoroutineId> continuations;  ///< the tasks waiting for this one
        /// The error of the task this one waited for, handed over when that one completed (its
        /// frame may be gone by the time this one runs).
        std::exception_ptr handedError;

        promise_type();
        Task get_return_object() { return Task(id); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        RoutineAwaiter await_transform(Routine&& r) {
            return RoutineAwaiter{std::move(r), scene, {}};
        }
        TaskAwaiter await_transform(Task&& t) { return TaskAwaiter{t._id}; }
        TaskAwaiter await_transform(Task& t) { return TaskAwaiter{t._id}; }
    };

    Task() = default;
    Task(Task&& o) noexcept : _id(std::exchange(o._id, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Detach();
            _id = std::exchange(o._id, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    /// Dropping a running task detaches it: it runs on, and logs its error if it fails.
    ~Task() { Detach(); }

    /// True once the sequence has run to its end (with or without error).
    bool IsCompleted() const;
    bool IsFaulted() const;
    /// True when it waits for a routine that failed (directly or through other tasks): it will
    /// never resume.
    bool IsAbandoned() const;
    /// False once its scene has been unloaded (or for a default-constructed Task).
    bool IsAlive() const;
    CoroutineId Id() const { return _id; }

private:
    explicit Task(CoroutineId id) : _id(id) {}
    void Detach();
    CoroutineId _id;
};

}  // namespace upshot
