#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace upshot {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    GameObject* go = _owner;  // not yet attached: only the flag changes
    if (!go || !go->ActiveInHierarchy()) return;
    Engine& e = go->engine();
    if (enabled) {
        e.AwakeComponent(*this);
        e.CallEnable(*this);
    } else {
        e.CallDisable(*this);
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    return _enabled && _enabledCalled && _owner && _owner->ActiveInHierarchy();
}

CoroutineId Behaviour::StartCoroutine(Routine routine) {
    Engine& e = gameObject().engine();
    if (!gameObject().ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" + gameObject().Name() +
                   "' is inactive!");
        return {};
    }
    return e.Routines().Start(std::move(routine), gameObject().Id(), gameObject().Scene(), nullptr,
                              this);
}

void Behaviour::StopCoroutine(CoroutineId id) {
    gameObject().engine().Routines().Stop(id);
}

void Behaviour::StopAllCoroutines() {
    gameObject().engine().Routines().StopStartedBy(this);
}

void Behaviour::Invoke(std::function<void()> fn, float delay) {
    gameObject().engine().AddTimer(gameObject().Id(), this, delay, false, std::move(fn));
}

}  // namespace upshot
