/*
 * Connects a behaviour to its object's engine: enabling runs the lifecycle hooks, while routines
 * and delayed calls are registered under the object's id and this behaviour.
 */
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
    // On an inactive object only the flag is stored, and no hook runs here.
    if (!go || !go->ActiveInHierarchy()) return;
    Engine& e = go->GetEngine();
    if (enabled) {
        // Awake has to come before OnEnable.
        e.AwakeComponent(*this);
        e.CallEnable(*this);
    } else {
        e.CallDisable(*this);
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    // The flag alone is not enough: OnEnable must also have run without a later OnDisable.
    return _enabled && _enabledCalled && _owner && _owner->ActiveInHierarchy();
}

CoroutineId Behaviour::StartCoroutine(Routine routine) {
    Engine& e = GetGameObject().GetEngine();
    if (!GetGameObject().ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   GetGameObject().Name() + "' is inactive!");
        return {};
    }
    // Passing this as the starter lets StopAllCoroutines pick out this behaviour's routines.
    return e.Routines().Start(std::move(routine), GetGameObject().Id(), GetGameObject().Scene(),
                              nullptr, this);
}

void Behaviour::StopCoroutine(CoroutineId id) {
    GetGameObject().GetEngine().Routines().Stop(id);
}

void Behaviour::StopAllCoroutines() {
    GetGameObject().GetEngine().Routines().StopStartedBy(this);
}

void Behaviour::Invoke(std::function<void()> fn, float delay) {
    GetGameObject().GetEngine().AddTimer(GetGameObject().Id(), this, delay, false, std::move(fn));
}

}  // namespace upshot
