/*
 * Copies in two stages: both hierarchies are first flattened into lists of handles, then the
 * source list is walked once and each enabled component goes to the overload for its kind. The
 * overloads pair objects by name alone, through TargetsNamed, so position in the tree plays no
 * part. Both lists are rebuilt on each run, and since the overloads and FindByName search the
 * target list, it must be filled before they are called.
 */
#include "framework/tools/CopyComponentsByGOName.h"

#include "platform/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {

namespace {
/// `root` and its active descendants, a parent before its children, children in order.
void CollectActive(GameObject* root, std::vector<ObjectHandle>& out) {
    // An inactive object ends the walk for its whole branch, and an unset root leaves the list
    // empty.
    if (!root || !root->ActiveInHierarchy()) return;
    out.emplace_back(root);
    for (Transform* child : root->GetTransform().Children())
        CollectActive(&child->GetGameObject(), out);
}
}  // namespace

void CopyComponentsByGOName::CopyComponents() {
    allFromTr.clear();
    allToTr.clear();
    CollectActive(fromGO.Get(), allFromTr);
    CollectActive(toGO.Get(), allToTr);

    for (const ObjectHandle& handle : allFromTr) {
        GameObject* source = handle.Get();
        if (!source) continue;
        const std::string name = source->Name();
        if (copyBoxColl)
            if (auto* c = source->GetComponent<BoxCollider>()) CopyComponents(name, *c);
        if (copyCapsuleColl)
            if (auto* c = source->GetComponent<CapsuleCollider>()) CopyComponents(name, *c);
        // The body is copied before the hinge, so with both switches on, a hinge joined to a body
        // on this or an earlier source object can find the counterpart already in place.
        if (copyRigidbody)
            if (auto* c = source->GetComponent<Rigidbody>()) CopyComponents(name, *c);
        if (copyHingeJoint)
            if (auto* c = source->GetComponent<HingeJoint>()) CopyComponents(name, *c);
    }
    Log::Info("Copy done!");
}

std::vector<GameObject*> CopyComponentsByGOName::TargetsNamed(const std::string& name) const {
    std::vector<GameObject*> targets;
    // Names need not be unique: two targets called "Wheel" both receive the copy, and a name with
    // no match gives an empty list and so no copy.
    for (const ObjectHandle& handle : allToTr)
        if (GameObject* go = handle.Get(); go && go->Name() == name) targets.push_back(go);
    return targets;
}

void CopyComponentsByGOName::CopyComponents(const std::string& name, const BoxCollider& source) {
    for (GameObject* target : TargetsNamed(name)) {
        auto& box = target->AddComponent<BoxCollider>();
        box.SetSize(source.Size());
        box.SetCenter(source.Center());
    }
}

void CopyComponentsByGOName::CopyComponents(const std::string& name,
                                            const CapsuleCollider& source) {
    for (GameObject* target : TargetsNamed(name)) {
        auto& capsule = target->AddComponent<CapsuleCollider>();
        capsule.SetRadius(source.Radius());
        capsule.SetCenter(source.Center());
        capsule.SetHeight(source.Height());
        capsule.SetDirection(source.Direction());
    }
}

void CopyComponentsByGOName::CopyComponents(const std::string& name, const Rigidbody& source) {
    for (GameObject* target : TargetsNamed(name)) {
        // One object carries one body: a second run sets the body the first one made.
        Rigidbody* body = target->GetComponent<Rigidbody>();
        if (!body) body = &target->AddComponent<Rigidbody>();
        body->SetIsKinematic(source.IsKinematic());
    }
}

void CopyComponentsByGOName::CopyComponents(const std::string& name, const HingeJoint& source) {
    // The link is rebuilt by name, since this body belongs to the source: a hinge joined to "Axle"
    // there is joined to the target list's "Axle" here.
    const Rigidbody* connected = source.ConnectedBody().Get();
    for (GameObject* target : TargetsNamed(name)) {
        auto& hinge = target->AddComponent<HingeJoint>();
        // A source hinge held to the world gives a copy held to the world.
        if (connected)
            hinge.SetConnectedBody(
                Handle<Rigidbody>(FindByName(connected->GetGameObject().Name())));
        // The connected anchor is left for the hinge to work out, not taken from the source.
        hinge.SetAutoConfigureConnectedAnchor(true);
        hinge.SetAxis(source.Axis());
        hinge.SetUseLimits(source.UseLimits());
        hinge.SetLimits(source.Limits());
    }
}

Rigidbody* CopyComponentsByGOName::FindByName(const std::string& name) {
    Rigidbody* body = nullptr;
    for (const ObjectHandle& handle : allToTr) {
        GameObject* go = handle.Get();
        if (go && go->Name() == name) {
            // The first namesake settles it: a later one is not tried, even if only that one has a
            // body.
            body = go->GetComponent<Rigidbody>();
            break;
        }
    }
    // Also when the namesake has no body yet: either way the hinge stays unconnected.
    if (!body) Log::Error("FindByName: Rigidbody " + name + " not found");
    return body;
}

}  // namespace upshot
