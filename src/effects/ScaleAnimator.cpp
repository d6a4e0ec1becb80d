#include "effects/ScaleAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace upshot {

namespace {

/// Equality with 1 within a relative tolerance of 1e-6. The absolute floor is eight times the
/// smallest positive (subnormal) float; since the relative term is never below 1e-6 here, the
/// floor never decides and only keeps the usual form of the test.
bool EqualsOne(float value) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(value), 1.0f),
                                     8.0f * std::numeric_limits<float>::denorm_min());
    return std::fabs(value - 1.0f) < tolerance;
}

}  // namespace

void ScaleAnimator::Awake() {
    m_initialScale = GetTransform().LocalScale();
}

void ScaleAnimator::ApplyFadeIn(float value) {
    if (EqualsOne(value)) {
        GetTransform().SetLocalScale(m_initialScale);
        return;
    }
    if (!GetGameObject().ActiveInHierarchy()) GetGameObject().SetActive(true);
    GetTransform().SetLocalScale(m_initialScale * value);
}

void ScaleAnimator::ApplyFadeOut(float value) {
    if (EqualsOne(value)) {
        GetTransform().SetLocalScale(Vec3(0.0f));
        GetGameObject().SetActive(false);
        return;
    }
    GetTransform().SetLocalScale(m_initialScale * (1.0f - std::clamp(value, 0.0f, 1.0f)));
}

}  // namespace upshot
