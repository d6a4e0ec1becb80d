/*
 * Keeps one lock per program and switches the dispatcher on its object off and on. The first lock
 * to wake claims the static pointer; later ones destroy their own object.
 */
#include "framework/gui/GUIEventSystemLock.h"

#include "platform/Engine.h"

namespace upshot {

GUIEventSystemLock::~GUIEventSystemLock() {
    // A rejected duplicate must not clear the pointer to the surviving lock.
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
    // With the default 0.2 s, a second press at 0.1 s still ends at 0.2 s.
    if (locked) return;
    locked = true;
    SetDispatcherEnabled(false);
    Invoke([this] { Unlock(); }, lockTimer);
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
