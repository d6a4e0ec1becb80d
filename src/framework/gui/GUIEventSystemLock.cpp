#include "framework/gui/GUIEventSystemLock.h"

#include "platform/Engine.h"

namespace upshot {

GUIEventSystemLock::~GUIEventSystemLock() {
    if (_instance == this) _instance = nullptr;
}

void GUIEventSystemLock::Awake() {
    if (_instance && _instance != this) {
        GetGameObject().GetEngine().Destroy(GetGameObject());
        return;
    }
    _instance = this;
    eventSystem = Handle<UiEventDispatcher>(GetGameObject().GetComponent<UiEventDispatcher>());
}

void GUIEventSystemLock::SetDispatcherEnabled(bool enabled) {
    // Without a dispatcher on this object there is no input to block; the flag still tells.
    if (UiEventDispatcher* dispatcher = eventSystem.Get()) dispatcher->SetEnabled(enabled);
}

void GUIEventSystemLock::LockForTime() {
    if (locked) return;
    locked = true;
    SetDispatcherEnabled(false);
    // Real time: a lock taken on a pause panel, while game time stands still, must end too.
    // The call is dropped with the object; the lock is never removed from an object alone.
    GUIEventSystemLock* self = this;
    GetGameObject().GetEngine().ScheduleCall(GetGameObject().Id(), lockTimer, true,
                                             [self] { self->Unlock(); });
}

void GUIEventSystemLock::Unlock() {
    locked = false;
    SetDispatcherEnabled(true);
}

void GUIEventSystemLock::Lock() {
    locked = true;
    SetDispatcherEnabled(false);
}

}  // namespace upshot
