#pragma once
/// The tweening library: animates a float (a view group's opacity) or a local rotation over a
/// duration with an ease and a completion callback, and runs delayed calls. One `Tweens` system
/// per engine (`Tweens::Of(engine)`), ticked in the frame-system phase of every frame.
///
///     Tweens::Of(engine).Fade(group, 1, 0.7f).OnComplete([this] { Shown(); });
///
/// A tween starts from the value its target has when the tween is made and measures its time
/// from that moment, on game time or (SetUnscaledTime) unscaled real time. It completes in the
/// first frame in which its duration has elapsed, never inside the call that made it: the end
/// value is set, then the completion callback runs. A new tween never stops one already running
/// on the same property; both run and the one made later writes last. A tween whose target
/// object is destroyed (or whose component is removed) is dropped without completing.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/Ids.h"
#include "platform/SlotPool.h"

namespace upshot {

class CanvasGroup;

/// Easing functions of normalized time t in [0, 1], all 0 at 0 and 1 at 1.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine
};

/// The eased progress for `t` (clamped to [0, 1]).
float EaseValue(Ease ease, float t);

class Tweens;

/// Configures a tween just made (before the next frame runs it). Cheap to copy.
class TweenRef {
public:
    TweenRef(Tweens& tweens, TweenId id) : _tweens(&tweens), _id(id) {}
    TweenRef& SetEase(Ease ease);
    /// Runs on unscaled real time instead of game time (from the moment the tween was made).
    TweenRef& SetUnscaledTime(bool unscaled = true);
    /// Called once, after the end value has been set.
    TweenRef& OnComplete(std::function<void()> fn);
    TweenId Id() const { return _id; }

private:
    Tweens* _tweens;
    TweenId _id;
};

class Tweens final : public FrameSystem {
public:
    /// The ease of every tween that does not set its own.
    static constexpr Ease DefaultEase = Ease::OutQuad;

    /// The engine's tween system, made on first use and freed with the engine.
    static Tweens& Of(Engine& engine);
    /// The engine's tween system if it has been made, else nullptr.
    static Tweens* Find(const Engine& engine);

    explicit Tweens(Engine& engine);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    /// Tweens `group`'s opacity from its current value to `to` over `duration` seconds.
    TweenRef Fade(CanvasGroup& group, float to, float duration);
    /// Tweens `transform`'s local rotation to `to` over `duration` seconds, along the shorter
    /// way round.
    TweenRef LocalRotate(Transform& transform, Quat to, float duration);
    /// A general float tween: `get` gives the start value, `set` receives each value. The tween
    /// is tied to `owner` (dropped when it is destroyed) unless `owner` is null.
    TweenRef Float(ObjectId owner, std::function<float()> get, std::function<void(float)> set,
                   float to, float duration);
    /// Calls `fn` after `delay` seconds (game time, or real time with SetUnscaledTime); dropped
    /// when `owner` is set and destroyed first.
    TweenRef DelayedCall(float delay, std::function<void()> fn, ObjectId owner = {});

    /// Stops a tween; with `complete` its end value is set and its callback runs first.
    void Kill(TweenId id, bool complete = false);
    /// Stops every tween tied to `target`, without completing them; returns how many.
    int KillTweensOf(ObjectId target);
    bool IsActive(TweenId id) const;
    /// Tweens and delayed calls still running.
    size_t ActiveCount() const { return _entries.Count(); }

    void LateTick(const TimeState& time) override;
    void OnObjectDestroyed(GameObject& object) override;

private:
    friend class TweenRef;
    enum class Kind { Float, Rotation, Call };
    struct Entry {
        Kind kind = Kind::Float;
        ObjectId owner;
        const Component* component = nullptr;  ///< must still be on `owner` (null: none)
        Ease ease = DefaultEase;
        bool unscaled = false;
        double startGame = 0, startReal = 0;
        float duration = 0;
        float from = 0, to = 0;
        Quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
        std::function<void(float)> set;
        std::function<void()> onComplete;
    };

    TweenId Add(Entry entry);
    Entry* Resolve(TweenId id) { return _entries.Get(id); }
    const Entry* Resolve(TweenId id) const { return _entries.Get(id); }
    /// The target is gone: the tween can no longer run.
    bool TargetLost(const Entry& e) const;
    void Apply(Entry& e, float progress);
    void Free(TweenId id);

    Engine& _engine;
    SlotPool<Entry, TweenId> _entries;
    std::vector<TweenId> _order;  // creation order; ended ones dropped after each tick
    ObjectId _holder;             // the persistent object whose destruction frees this system
};

}  // namespace upshot
