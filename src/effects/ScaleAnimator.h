#pragma once
/// A value animator that drives the object's local scale: a fade-in multiplies the scale the
/// object had at creation, a fade-out shrinks it to nothing and deactivates the object.

#include "effects/AbstractValueAnimator.h"
#include "platform/Math.h"

namespace upshot {

class ScaleAnimator : public Cloneable<ScaleAnimator, AbstractValueAnimator> {
protected:
    void Awake() override;
    /// `value` multiplies the recorded scale (unclamped, so a curve may overshoot); 1 restores it
    /// exactly.
    void ApplyFadeIn(float value) override;
    /// `value` is progress towards zero size, clamped to [0, 1]; 1 zeroes the scale and
    /// deactivates the object.
    void ApplyFadeOut(float value) override;

private:
    Vec3 m_initialScale{1.0f, 1.0f, 1.0f};
};

}  // namespace upshot
