/*
 * Computes world placement by walking up the parent links and turns world values back into local
 * ones for the setters. Only local values are stored, so a change to an ancestor shows in the next
 * read with nothing to invalidate. SetParent is the one place here that changes the links, and it
 * keeps parent, child list, scene and active state in step.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace upshot {

Transform* Transform::Find(const std::string& name) const {
    for (Transform* c : _children)
        if (c->GetGameObject().Name() == name) return c;
    return nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // The new parent must not be this object or one of its descendants: the walks up the chain end
    // only at a root. The check is an assert, so NDEBUG builds drop it.
    for (Transform* p = parent; p; p = p->_parent)
        assert(p != this && "SetParent would make a cycle");
    // The world values must be read before the links change, since they derive from the old chain.
    Vec3 worldPos{};
    Quat worldRot{};
    Vec3 worldScale{};
    if (worldPositionStays) {
        worldPos = Position();
        worldRot = Rotation();
        worldScale = LossyScale();
    }
    bool wasActive = _owner->ActiveInHierarchy();
    if (_parent) {
        auto& s = _parent->_children;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    // Detaching to no parent leaves the object in its current scene.
    if (parent && parent->_owner->Scene() != _owner->Scene())
        _owner->MoveToScene(parent->_owner->Scene());
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Undoes the new parents' scale per axis: a world scale of 3 under a parent scale of 2
        // becomes 1.5. An axis where the parent scale is 0 gets 0 instead of a division by zero.
        Vec3 ps = parent ? parent->LossyScale() : Vec3(1);
        _localScale = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                           ps.z != 0 ? worldScale.z / ps.z : 0);
    }
    // An object still under construction is linked without activation or deactivation.
    if (_owner->_constructing) return;
    bool isActive = _owner->ActiveInHierarchy();
    if (wasActive && !isActive) _owner->GetEngine().DeactivateTree(*_owner);
    if (!wasActive && isActive) _owner->GetEngine().ActivateTree(*_owner);
}

// Applies scale first, then rotation, then translation: with scale 2, no rotation and position (5,
// 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
Mat4 Transform::LocalMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    m = glm::scale(m, _localScale);
    return m;
}

Mat4 Transform::LocalToWorldMatrix() const {
    Mat4 m = LocalMatrix();
    for (const Transform* p = _parent; p; p = p->_parent) m = p->LocalMatrix() * m;
    return m;
}

Vec3 Transform::Position() const {
    if (!_parent) return _localPosition;
    return TransformPoint(_parent->LocalToWorldMatrix(), _localPosition);
}

void Transform::SetPosition(Vec3 worldPosition) {
    if (!_parent) {
        _localPosition = worldPosition;
        return;
    }
    // Under an unrotated parent at x = 10 with scale 2, a world x of 14 is stored as 2.
    _localPosition = TransformPoint(glm::inverse(_parent->LocalToWorldMatrix()), worldPosition);
}

Quat Transform::Rotation() const {
    Quat q = _localRotation;
    for (const Transform* p = _parent; p; p = p->_parent) q = p->_localRotation * q;
    return q;
}

void Transform::SetRotation(Quat worldRotation) {
    if (!_parent) {
        _localRotation = worldRotation;
        return;
    }
    // Solves parent * local = world for the local rotation, so the inverse goes on the left.
    _localRotation = glm::inverse(_parent->Rotation()) * worldRotation;
}

Vec3 Transform::LossyScale() const {
    Vec3 s = _localScale;
    for (const Transform* p = _parent; p; p = p->_parent) s *= p->_localScale;
    return s;
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 forward = target - Position();
    // A target at nearly the same place gives no direction, so the rotation stays as it is.
    if (glm::length(forward) < 1e-6f) return;
    forward = glm::normalize(forward);
    // quatLookAt looks down -z; our forward axis is +z.
    SetRotation(glm::quatLookAtLH(forward, worldUp));
}

void Transform::RotateWorld(Vec3 axis, float degrees) {
    // The new turn stands on the left so that the axis is read in world space; on the right it
    // would be local. The axis must not be zero, as it is normalized.
    SetRotation(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)) * Rotation());
}

}  // namespace upshot
