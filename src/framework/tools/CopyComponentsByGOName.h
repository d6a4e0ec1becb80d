#pragma once
/// An editing tool for hierarchies built of physics parts: copies chosen kinds of physics
/// components from every object of a source hierarchy onto the objects of a target hierarchy
/// with the same name, and links copied hinges to the matching rigid bodies of the target.

#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class BoxCollider;
class CapsuleCollider;
class HingeJoint;
class Rigidbody;

class CopyComponentsByGOName : public Cloneable<CopyComponentsByGOName, Behaviour> {
public:
    /// Root of the source hierarchy.
    ObjectHandle fromGO;
    /// Root of the target hierarchy.
    ObjectHandle toGO;
    bool copyBoxColl = false;
    bool copyCapsuleColl = false;
    bool copyRigidbody = false;
    bool copyHingeJoint = false;

    /// Goes through the active source objects depth first and, for each enabled kind (box,
    /// capsule, rigid body, hinge, in that order), copies the object's component onto every
    /// active target object of the same name. Logs "Copy done!" at the end.
    void CopyComponents();

private:
    void CopyComponents(const std::string& name, const BoxCollider& source);
    void CopyComponents(const std::string& name, const CapsuleCollider& source);
    void CopyComponents(const std::string& name, const Rigidbody& source);
    void CopyComponents(const std::string& name, const HingeJoint& source);
    /// The rigid body of the first target object named `name`; nullptr (with an error in the
    /// log) when there is none.
    Rigidbody* FindByName(const std::string& name);
    /// The active target objects named `name`, in hierarchy order.
    std::vector<GameObject*> TargetsNamed(const std::string& name) const;

    std::vector<ObjectHandle> allFromTr;
    std::vector<ObjectHandle> allToTr;
};

}  // namespace upshot
