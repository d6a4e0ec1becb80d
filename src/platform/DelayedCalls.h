#pragma once
/// The engine's delayed calls (Invoke, ScheduleCall, Destroy after a delay): each is due after a
/// delay of game or real time and may be tied to an object, and to a behaviour on it, whose end
/// cancels it. Run in the frame-systems phase of every frame.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Ids.h"

namespace upshot {

class Behaviour;
class Engine;
struct TimeState;

class DelayedCalls {
public:
    /// Calls `fn` once `delay` seconds have passed from `now` on the game clock (the real clock
    /// with `realTime`), unless `owner` is set and destroyed first, or `behaviour` is set and
    /// removed from it first.
    void Add(const TimeState& now, float delay, bool realTime, ObjectId owner,
             const Behaviour* behaviour, std::function<void()> fn);
    /// Drops the calls `behaviour` asked for (it is being removed from its object).
    void ForgetBehaviour(const Behaviour& behaviour);
    /// Drops the calls whose owner no longer exists (its scene was unloaded).
    void DropOrphans(const Engine& engine);
    /// Runs the calls due at the engine's current time, earliest first, calls due at the same
    /// moment in the order they were made. Calls made meanwhile wait for a later frame.
    void RunDue(const Engine& engine);

private:
    struct Call {
        double at;  ///< seconds on the clock named by `realTime`
        bool realTime;
        ObjectId owner;
        const Behaviour* behaviour;  ///< the behaviour that asked (Invoke), if any
        std::function<void()> fn;
        uint64_t order;
    };
    std::vector<Call> _calls;
    uint64_t _nextOrder = 0;
};

}  // namespace upshot
