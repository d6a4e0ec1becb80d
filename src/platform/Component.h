#pragma once
/// What a scene object is made of: components, each able to copy itself for Instantiate.

#include <memory>

#include "platform/Handle.h"

namespace upshot {

class Behaviour;
class Engine;
class GameObject;
class Transform;

/// Anything attached to a GameObject.
class Component {
public:
    Component() = default;
    Component(const Component&) : _owner(nullptr) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& GetGameObject() const { return *_owner; }
    /// Whether the component is attached to an object yet (a copy being made for Instantiate
    /// is not, for a moment).
    bool HasOwner() const { return _owner != nullptr; }
    Transform& GetTransform() const;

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

}  // namespace upshot
