#pragma once
/// Fades a scene object in and out along designer curves over unscaled real time; a subclass
/// decides what the faded value does to the object. At most one fade runs at a time.

#include "platform/Coroutine.h"
#include "platform/Curve.h"
#include "platform/GameObject.h"

namespace upshot {

class AbstractValueAnimator : public Behaviour {
public:
    AbstractValueAnimator() = default;
    /// The copy starts without a fade: the running one belongs to the original.
    AbstractValueAnimator(const AbstractValueAnimator& other);

    /// Starts a fade-in of strength 1 whenever the behaviour is enabled.
    bool PlayOnEnabled = false;
    /// Starts a fade-out as soon as a fade-in ends.
    bool AutoFadeOut = false;
    /// Destroys the object (at the end of the frame) when a fade-out ends.
    bool DestroyAfterFadeOut = false;
    /// Fade-in value over normalized time [0, 1); expected to end at 1.
    Curve FadeInCurve;
    /// Fade-out progress over normalized time [0, 1); expected to run from 0 to 1.
    Curve FadeOutCurve;
    /// Base length of a fade, seconds.
    float Duration = 1.0f;
    /// The most seconds added at random to Duration, drawn once per fade.
    float RandomVariation = 0.5f;
    /// Strength of a fade-in.
    float Factor = 1.0f;

    /// Stops the running fade and starts a fade-in of strength Factor × scale (clamped to
    /// [0, 1]). An inactive object is activated first; the first step runs inside the call.
    void FadeIn(float scale);
    /// Stops the running fade and starts a fade-out; the first step runs inside the call.
    void FadeOut();
    /// Stops the running fade where it is.
    void Stop();

protected:
    void OnEnable() override;
    void OnDestroy() override;

    /// A fade-in value: 1 is the object's full state.
    virtual void ApplyFadeIn(float value) = 0;
    /// A fade-out progress: 1 is the object hidden.
    virtual void ApplyFadeOut(float value) = 0;

    /// The fade in progress, or none.
    CoroutineId m_spawnAnimationCoroutine;

private:
    Routine FadeInEnumerator(float scale);
    Routine FadeOutEnumerator();
    /// Starts `fade` on this behaviour and keeps its handle while it runs.
    void StartFade(Routine fade);
    /// Unscaled real seconds of the current frame.
    double Now() const;

    /// Set while FadeIn activates the object, so the enable hook does not start a fade that
    /// the call replaces at once.
    bool m_activatingForFadeIn = false;
};

}  // namespace upshot
