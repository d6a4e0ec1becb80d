#pragma once
/// Scene objects: a GameObject has a name, a transform (local position, rotation and scale under
/// an optional parent, with ordered children), an active flag and components. Behaviour
/// components get the lifecycle hooks Awake (creation), OnEnable, Start (before the first
/// frame), Update (every frame), OnDisable and OnDestroy. An object template (prefab) is an
/// inactive tree that `Engine::Instantiate` copies; every component says how to copy itself.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace upshot {

class Engine;
class GameObject;
class Transform;

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *_owner; }

    Transform* Parent() const { return _parent; }
    /// Re-parents; with `worldPositionStays` the world placement is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return _children.size(); }
    Transform& GetChild(size_t i) const { return *_children.at(i); }
    const std::vector<Transform*>& Children() const { return _children; }
    /// The first direct child with this name, or nullptr.
    Transform* Find(const std::string& name) const;

    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    Quat LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quat q) { _localRotation = q; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }

    Vec3 Position() const;
    void SetPosition(Vec3 worldPosition);
    Quat Rotation() const;
    void SetRotation(Quat worldRotation);
    void SetPositionAndRotation(Vec3 p, Quat q) {
        SetPosition(p);
        SetRotation(q);
    }
    /// Product of the scales up the hierarchy (exact without rotated, non-uniform parents).
    Vec3 LossyScale() const;

    Mat4 LocalMatrix() const;
    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    /// Turns the forward axis (+z) towards `target` with `worldUp` as up.
    void LookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));
    /// Rotates by `degrees` about `axis` given in world space.
    void RotateWorld(Vec3 axis, float degrees);

private:
    friend class Engine;
    friend class GameObject;
    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition{0, 0, 0};
    Quat _localRotation{1, 0, 0, 0};
    Vec3 _localScale{1, 1, 1};
};

/// Anything attached to a GameObject.
class Component {
public:
    Component() = default;
    Component(const Component&) : _owner(nullptr) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *_owner; }
    Transform& transform() const;

    /// A copy for Instantiate. Every Handle the copy holds (fields, containers) that points into
    /// the copied tree is pointed at the copied object afterwards, without further code.
    virtual std::unique_ptr<Component> Clone() const = 0;
    /// For references Handle does not carry (a raw ObjectId): point them at the copies.
    virtual void RemapReferences(const ObjectRemap&) {}

private:
    friend class GameObject;
    friend class Engine;
    friend class Behaviour;
    GameObject* _owner = nullptr;
};

/// Implements Clone by copy construction. A behaviour holding something that cannot be copied
/// (a running Task) writes a copy constructor that leaves it out.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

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

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    ObjectId Id() const { return _id; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    SceneId Scene() const { return _scene; }
    Engine& engine() const { return *_engine; }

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
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// The first T on this object or its descendants, depth first, in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy() && !_isTemplate) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.Children()) {
            const GameObject& go = child->gameObject();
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
            const GameObject& go = child->gameObject();
            if (includeInactive || go.ActiveSelf()) go.CollectComponents(out, includeInactive);
        }
    }
    /// A child belongs to its parent's scene; moving it moves its subtree.
    void MoveToScene(SceneId scene);

    Engine* _engine;
    ObjectId _id;
    std::string _name;
    SceneId _scene;
    Transform _transform;
    bool _activeSelf = true;
    bool _isTemplate = false;
    bool _constructing = false;  // set while Instantiate assembles the copy: no hooks yet
    bool _destroyQueued = false;
    std::vector<std::unique_ptr<Component>> _components;
};

inline Transform& Component::transform() const {
    return _owner->transform();
}

template <class T>
Handle<T>::Handle(const T* target) {
    if (!target) return;
    if constexpr (std::is_same_v<T, GameObject>)
        _id = target->Id();
    else
        _id = target->gameObject().Id();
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
