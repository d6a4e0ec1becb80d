/*
 * Keeps an object's active state, scene and component list in step with the engine, which runs the
 * lifecycle hooks. Activity is found by walking up the parents, not cached, so SetActive and
 * Attach ask again once a flag or hook may have changed it. Components enter through Attach and
 * leave through RemoveComponent.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"

namespace upshot {

GameObject::GameObject(Engine& engine, ObjectId id, std::string name, SceneId scene)
    : _engine(&engine), _id(id), _name(std::move(name)), _scene(scene), _transform(*this) {}

GameObject::~GameObject() {
    // Children are destroyed before their parent by the engine; clear links defensively.
    for (Transform* c : _transform._children) c->_parent = nullptr;
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* go = this; go;
         go = go->_transform.Parent() ? &go->_transform.Parent()->GetGameObject() : nullptr) {
        if (!go->_activeSelf || go->_isTemplate) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == _activeSelf) return;
    bool was = ActiveInHierarchy();
    // The flag is still true while DeactivateTree runs; it drops only afterwards.
    if (!active && was) {
        _engine->DeactivateTree(*this);
        _activeSelf = false;
        return;
    }
    _activeSelf = active;
    // Under an inactive parent this check fails: the flag is stored but no hook runs.
    if (active && !was && ActiveInHierarchy()) _engine->ActivateTree(*this);
}

void GameObject::MoveToScene(SceneId scene) {
    _scene = scene;
    for (Transform* child : _transform._children) child->_owner->MoveToScene(scene);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->_owner = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    if (_constructing) return;
    _engine->OnAttach(*this, ref);
    if (auto* b = dynamic_cast<Behaviour*>(&ref); b && ActiveInHierarchy()) {
        _engine->AwakeComponent(*b);
        // Awake may have switched the object off, so ask again before enabling.
        if (ActiveInHierarchy()) _engine->CallEnable(*b);
    }
}

void GameObject::RemoveComponent(Component& component) {
    for (size_t i = 0; i < _components.size(); ++i) {
        if (_components[i].get() != &component) continue;
        if (auto* b = dynamic_cast<Behaviour*>(&component)) {
            _engine->CallDisable(*b);
            if (b->_awoken) Engine::Guard("OnDestroy", [&] { b->OnDestroy(); });
            _engine->ForgetBehaviour(*b);
            if (b->_updateIndex >= 0) {
                // Nulled, not erased: erasing entry 2 of 5 would shift 3 and 4, making their
                // stored _updateIndex wrong.
                _engine->_behaviours[size_t(b->_updateIndex)] = nullptr;
                b->_updateIndex = -1;
                _engine->_deadBehaviours++;
            }
        }
        // Delays the component's destructor until the list no longer holds it.
        auto owned = std::move(_components[i]);
        _components.erase(_components.begin() + long(i));
        return;
    }
}

}  // namespace upshot
