#pragma once
/// Follows a target at the offset it had to it before the first frame, directly or with a
/// critically damped smoothing.

#include "platform/GameObject.h"

namespace upshot {

class FollowGO : public Cloneable<FollowGO, Behaviour> {
public:
    ObjectHandle followGO;
    /// Smoothing time, seconds.
    float damp = 0.3f;
    /// Offset from the target; replaced before the first frame by the offset the object has.
    Vec3 moveOffset{0, 0, 0};
    bool smooth = false;

    void SetMoveOffset(Vec3 mo) { moveOffset = mo; }
    void SetNewTarget(ObjectHandle target) { followGO = target; }
    /// Switches following off, or back on.
    void Follow() { follow = !follow; }

protected:
    void Start() override;
    void Update() override;

private:
    Vec3 velocity{0, 0, 0};
    bool follow = true;
    Vec3 targetPosition{0, 0, 0};
};

}  // namespace upshot
