#pragma once
/// Behaviour components get the lifecycle hooks Awake (creation), OnEnable, Start (before the
/// first frame), Update (every frame), OnDisable and OnDestroy, in the engine's frame order.

#include <functional>

#include "platform/Component.h"
#include "platform/Coroutine.h"

namespace upshot {

/// A component with lifecycle hooks, per-frame updates, routines and delayed calls.
class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), _enabled(o._enabled) {}
    ~Behaviour() override;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Starts a routine owned by this behaviour; its first step runs now. It stops when the
    /// object is deactivated or destroyed.
    CoroutineId StartCoroutine(Routine routine);
    void StopCoroutine(CoroutineId id);
    /// Stops every routine this behaviour started (not those of other behaviours on the object).
    void StopAllCoroutines();
    /// Calls `fn` after `delay` seconds of game time, unless the object is destroyed or this
    /// behaviour removed first.
    void Invoke(std::function<void()> fn, float delay);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not
    int _updateIndex = -1;        // slot in the engine's update list
};

}  // namespace upshot
