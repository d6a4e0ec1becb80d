/*
 * Adds an impulse to the object's rigid body on enabling, but replaces its spin; without a body
 * nothing happens.
 */
#include "effects/AddForce.h"

#include "platform/physics/Rigidbody.h"

namespace upshot {

void AddForce::OnEnable() {
    Rigidbody* body = GetGameObject().GetComponent<Rigidbody>();
    if (!body) return;
    body->AddForce(Force, ForceMode::Impulse);
    body->SetAngularVelocity(AngularForce);
}

}  // namespace upshot
