#pragma once
/// Keeps the object turned towards the main camera (billboarding), with a rotation offset in the
/// object's own frame.

#include "platform/GameObject.h"

namespace upshot {

class FaceCamera : public Cloneable<FaceCamera, Behaviour> {
public:
    /// Applied after facing the camera; the identity for none.
    Quat AngleOffset{1, 0, 0, 0};

protected:
    void Awake() override;
    void Update() override;

private:
    ObjectHandle _mainCamera;
};

}  // namespace upshot
