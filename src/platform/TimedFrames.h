#pragma once
/// The clock of a timed animation inside a frame-stepped routine: "for this many seconds,
/// every frame".
///
///     Routine Slide() {
///         for (const float t : TimedFrames(0.5f)) {
///             Place(curve.Evaluate(t));
///             co_await NextFrame{};
///         }
///     }
///
/// Made at the routine's step, it records the game time of that frame as the start. Each time
/// round the loop (the first one included, in the same frame) it reads the game time of the
/// current frame, and the loop goes on while the elapsed seconds have not passed the duration;
/// the value is the normalized time elapsed / duration. The routine itself waits for the next
/// frame (a routine cannot wait for another routine, so the wait stays in its body).
///
/// The arithmetic is fixed, because animations rely on it to the bit: the start and each
/// reading are the frame's game time as a float, elapsed = reading − start in float, the test
/// compares elapsed with the duration, and t = elapsed / duration in float. A duration of 0
/// gives one frame at t = 0 / 0 (NaN) with the default end, none with `End::Before`.

#include "platform/Engine.h"

namespace upshot {

class TimedFrames {
public:
    /// Whether the frame whose elapsed time is exactly the duration still runs.
    enum class End {
        Through,  ///< it does: the loop ends once elapsed > duration
        Before,   ///< it does not: the loop ends once elapsed >= duration
    };

    /// Starts the clock at the current frame's game time; `duration` in seconds.
    explicit TimedFrames(float duration, End end = End::Through)
        : _duration(duration), _end(end), _start(Time::GameTime()) {}

    /// Seconds of game time since the start, as of the last test of the loop.
    float Elapsed() const { return _elapsed; }
    float Duration() const { return _duration; }

    struct Sentinel {};
    class Iterator {
    public:
        explicit Iterator(TimedFrames& frames) : _frames(&frames) {}
        /// Reads the clock: true while the animation lasts.
        bool operator!=(Sentinel) const { return _frames->Tick(); }
        float operator*() const { return _frames->_elapsed / _frames->_duration; }
        Iterator& operator++() { return *this; }

    private:
        TimedFrames* _frames;
    };

    Iterator begin() { return Iterator(*this); }
    Sentinel end() const { return {}; }

private:
    bool Tick() {
        _elapsed = Time::GameTime() - _start;
        return _end == End::Through ? !(_elapsed > _duration) : !(_elapsed >= _duration);
    }

    float _duration;
    End _end;
    float _start;
    float _elapsed = 0;
};

}  // namespace upshot
