#include "effects/AbstractValueAnimator.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Random.h"

namespace upshot {

AbstractValueAnimator::AbstractValueAnimator(const AbstractValueAnimator& other)
    : Behaviour(other),
      PlayOnEnabled(other.PlayOnEnabled),
      AutoFadeOut(other.AutoFadeOut),
      DestroyAfterFadeOut(other.DestroyAfterFadeOut),
      FadeInCurve(other.FadeInCurve),
      FadeOutCurve(other.FadeOutCurve),
      Duration(other.Duration),
      RandomVariation(other.RandomVariation),
      Factor(other.Factor) {}

void AbstractValueAnimator::FadeIn(float scale) {
    GameObject& go = GetGameObject();
    // A routine cannot start on an inactive object, so the object is shown before the fade
    // starts rather than by the fade's first step.
    if (!go.ActiveInHierarchy()) {
        m_activatingForFadeIn = true;
        go.SetActive(true);
        m_activatingForFadeIn = false;
    }
    Stop();
    StartFade(FadeInEnumerator(scale));
}

void AbstractValueAnimator::FadeOut() {
    Stop();
    StartFade(FadeOutEnumerator());
}

void AbstractValueAnimator::Stop() {
    if (!m_spawnAnimationCoroutine) return;
    StopCoroutine(m_spawnAnimationCoroutine);
    m_spawnAnimationCoroutine = {};
}

void AbstractValueAnimator::OnEnable() {
    if (PlayOnEnabled && !m_activatingForFadeIn) FadeIn(1.0f);
}

void AbstractValueAnimator::OnDestroy() {
    // Routines belong to the object, not to this component: removing the component alone
    // must not leave its fade running.
    Stop();
}

void AbstractValueAnimator::StartFade(Routine fade) {
    const CoroutineId id = StartCoroutine(std::move(fade));
    // A fade that ended in its first step has cleared the handle itself and may have started
    // the next fade (AutoFadeOut); its empty id must not overwrite that fade's handle.
    if (id) m_spawnAnimationCoroutine = id;
}

double AbstractValueAnimator::Now() const {
    return GetGameObject().GetEngine().Time().RealTime;
}

Routine AbstractValueAnimator::FadeInEnumerator(float scale) {
    const float r = EffectsRandom::Range(0.0f, 1.0f);
    const float length = Duration + r * RandomVariation;
    const double start = Now();
    const double end = start + double(length);
    for (double now = start; now < end; now = Now()) {
        const float v = FadeInCurve.Evaluate(float((now - start) / double(length)));
        const float strength = std::clamp(Factor * scale, 0.0f, 1.0f);
        ApplyFadeIn(1.0f + (v - 1.0f) * strength);
        co_await NextFrame{};
    }
    ApplyFadeIn(1.0f);
    m_spawnAnimationCoroutine = {};
    if (AutoFadeOut) FadeOut();
}

Routine AbstractValueAnimator::FadeOutEnumerator() {
    const float r = EffectsRandom::Range(0.0f, 1.0f);
    const float length = Duration + r * RandomVariation;
    const double start = Now();
    const double end = start + double(length);
    for (double now = start; now < end; now = Now()) {
        ApplyFadeOut(FadeOutCurve.Evaluate(float((now - start) / double(length))));
        co_await NextFrame{};
    }
    // Hiding the object may deactivate it, which stops this routine only once this step ends,
    // so the rest of the step still runs.
    ApplyFadeOut(1.0f);
    m_spawnAnimationCoroutine = {};
    if (DestroyAfterFadeOut) GetGameObject().GetEngine().Destroy(GetGameObject());
}

}  // namespace upshot
