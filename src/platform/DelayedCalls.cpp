/*
 * Pending calls sit in one unsorted list, each with an absolute deadline on its own clock. RunDue
 * moves the due ones into a local batch, sorts it and runs it. The removal methods reach only the
 * list, so RunDue checks owner and behaviour again before each call.
 */
#include "platform/DelayedCalls.h"

#include <algorithm>

#include "platform/Engine.h"

namespace upshot {

// A non-null `behaviour` needs a live `owner`, because RunDue searches that owner's components for
// it.
void DelayedCalls::Add(const TimeState& now, float delay, bool realTime, ObjectId owner,
                       const Behaviour* behaviour, std::function<void()> fn) {
    // With GameTime 10 and delay 0.5, `at` becomes 10.5.
    double start = realTime ? now.RealTime : now.GameTime;
    _calls.push_back(
        {start + double(delay), realTime, owner, behaviour, std::move(fn), _nextOrder++});
}

void DelayedCalls::ForgetBehaviour(const Behaviour& behaviour) {
    std::erase_if(_calls, [&](const Call& c) { return c.behaviour == &behaviour; });
}

void DelayedCalls::DropOrphans(const Engine& engine) {
    std::erase_if(_calls, [&](const Call& c) { return c.owner && !engine.Resolve(c.owner); });
}

void DelayedCalls::RunDue(const Engine& engine) {
    if (_calls.empty()) return;
    const TimeState& time = engine.Time();
    // Take the due calls out first: a call may make new ones.
    std::vector<Call> due, keep;
    for (auto& c : _calls) {
        bool isDue = (c.realTime ? time.RealTime : time.GameTime) >= c.at;
        (isDue ? due : keep).push_back(std::move(c));
    }
    // Restored before any `fn` runs, so calls added by one survive, even with zero delay.
    _calls = std::move(keep);
    if (due.empty()) return;
    // std::sort is not stable, so equal deadlines need `order`.
    std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    for (auto& c : due) {
        GameObject* owner = c.owner ? engine.Resolve(c.owner) : nullptr;
        if (c.owner && !owner) continue;
        // An earlier call of this batch may have removed the behaviour that asked.
        if (c.behaviour &&
            std::none_of(owner->Components().begin(), owner->Components().end(),
                         [&](const auto& component) { return component.get() == c.behaviour; }))
            continue;
        Engine::Guard("delayed call", c.fn);
    }
}

}  // namespace upshot
