#pragma once
/// The placement of a scene object: local position, rotation and scale under an optional parent,
/// with ordered children. World values are derived from the parent chain on every call.

#include <string>
#include <vector>

#include "platform/Math.h"

namespace upshot {

class Engine;
class GameObject;

/// A scene object's place in the hierarchy; owned by its GameObject.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *_owner; }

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

}  // namespace upshot
