#pragma once
/// Blocks all user-interface input for a short time after a button press, so that one tap
/// cannot trigger two actions. Sits on the object of the UI event dispatcher, which it disables.

#include "platform/GameObject.h"
#include "platform/UiEvents.h"

namespace upshot {

class GUIEventSystemLock : public Cloneable<GUIEventSystemLock, Behaviour> {
public:
    /// The one lock, or nullptr before the first has been created.
    static GUIEventSystemLock* instance() { return _instance; }

    float lockTimer = 0.2f;  ///< seconds of game time a LockForTime lasts
    bool locked = false;

    GUIEventSystemLock() = default;
    GUIEventSystemLock(const GUIEventSystemLock&) = default;
    ~GUIEventSystemLock() override;

    /// Locks for `lockTimer` seconds; while locked already it does nothing (no extension).
    void LockForTime();
    void Unlock();
    /// Locks until Unlock.
    void Lock();

protected:
    void Awake() override;

private:
    void SetDispatcherEnabled(bool enabled);

    static inline GUIEventSystemLock* _instance = nullptr;
    Handle<UiEventDispatcher> eventSystem;
};

}  // namespace upshot
