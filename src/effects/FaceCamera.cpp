/*
 * Looks up the main camera once, in Awake; if there is none, or it is gone, the rotation is left
 * alone.
 */
#include "effects/FaceCamera.h"

#include "platform/Camera.h"

namespace upshot {

void FaceCamera::Awake() {
    Camera* camera = Camera::Main();
    _mainCamera = camera ? ObjectHandle(&camera->GetGameObject()) : ObjectHandle();
}

void FaceCamera::Update() {
    GameObject* camera = _mainCamera.Get();
    if (!camera) return;
    Transform& t = GetTransform();
    t.LookAt(camera->GetTransform().Position(), Vec3(0, 1, 0));
    // LookAt sets the rotation afresh each frame, so the offset does not build up.
    t.SetRotation(t.Rotation() * AngleOffset);
}

}  // namespace upshot
