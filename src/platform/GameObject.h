#pragma once
/// Scene objects: a GameObject has a name, a transform, an active flag and components; the
/// engine owns it and hands out handles to it. An object template (prefab) is an inactive tree
/// that `Engine::Instantiate` copies; every component says how to copy itself.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ids.h"
#include "platform/Transform.h"

namespace upshot {

class Engine;

/// A scene object: made by the engine (CreateObject, Instantiate), destroyed through it.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    ObjectId Id() const { return _id; }
    /// How many objects the engine had made before this one: the order of creation, which slot
    /// ids do not keep once freed slots are reused.
    uint64_t CreationOrder() const { return _creationOrder; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    SceneId Scene() const { return _scene; }
    Engine& GetEngine() const { return *_engine; }

    bool ActiveSelf() const { return _activeSelf; }
    /// Active itself and every ancestor; templates are never active in the hierarchy.
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    /// An object template: never active in the hierarchy, only copied.
    bool IsTemplate() const { return _isTemplate; }

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// Removes and deletes a component now (OnDisable / OnDestroy run for behaviours).
    void RemoveComponent(Component& component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components) {
            if constexpr (std::is_final_v<T>) {
                // Nothing derives from a final kind: its own type is the only match, and telling
                // types apart is much cheaper than a cast (pieces of debris ask every frame).
                const Component& component = *c;
                if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    /// The first T on this object or its descendants, depth first, in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy() && !_isTemplate) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.Children()) {
            const GameObject& go = child->GetGameObject();
            if (!includeInactive && !go.ActiveSelf()) continue;
            if (auto* t = go.GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    /// Every T on this object and its descendants, depth first, in child and component order.
    /// Without `includeInactive` the same objects as GetComponentInChildren are searched.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy() && !_isTemplate) return;
        CollectComponents(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Engine;
    friend class Transform;
    GameObject(Engine& engine, ObjectId id, std::string name, SceneId scene);
    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectComponents(std::vector<T*>& out, bool includeInactive) const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : _transform.Children()) {
            const GameObject& go = child->GetGameObject();
            if (includeInactive || go.ActiveSelf()) go.CollectComponents(out, includeInactive);
        }
    }
    /// A child belongs to its parent's scene; moving it moves its subtree.
    void MoveToScene(SceneId scene);

    Engine* _engine;
    ObjectId _id;
    uint64_t _creationOrder = 0;
    std::string _name;
    SceneId _scene;
    Transform _transform;
    bool _activeSelf = true;
    bool _isTemplate = false;
    bool _constructing = false;  // set while Instantiate assembles the copy: no hooks yet
    bool _destroyQueued = false;
    std::vector<std::unique_ptr<Component>> _components;
};

inline Transform& Component::GetTransform() const {
    return _owner->GetTransform();
}

template <class T>
Handle<T>::Handle(const T* target) {
    if (!target) return;
    if constexpr (std::is_same_v<T, GameObject>)
        _id = target->Id();
    else
        _id = target->GetGameObject().Id();
    HandleCopyScope::Note(&_id);
}

template <class T>
T* Handle<T>::Get() const {
    if (!_id) return nullptr;
    GameObject* go = ResolveObject(_id);
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
        return go;
    else
        return go->template GetComponent<T>();
}

using ObjectHandle = Handle<GameObject>;

}  // namespace upshot
