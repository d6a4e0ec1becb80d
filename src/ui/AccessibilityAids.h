#pragma once
/// Applies the player's two aids to the scene, at its creation and at once whenever a switch
/// changes: the colour-blind symbols (the camera draws the materials' symbols on the cubes) and
/// reduced motion's steady danger warning (the glow over it stops pulsing).
/// The effects that move less with reduced motion (debris, wobble, confetti) read the switch
/// themselves when they run.

#include <string>

#include "framework/settings/PlayerSettings.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"

namespace upshot {

class AccessibilityAids final : public Cloneable<AccessibilityAids, Behaviour> {
public:
    Handle<Camera> SceneCamera;
    /// The animator of the glow over the danger warning: it plays `PulseState`, or
    /// `SteadyState` with reduced motion.
    Handle<Animator> WarningPulse;
    std::string PulseState = "Pulse";
    std::string SteadyState = "Steady";

    /// Brings the scene in line with the current switches.
    void Apply();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnSettingChanged(PlayerSetting setting, bool on);
    /// The settings this behaviour listens to (the process-wide ones of its creation).
    PlayerSettings* _settings = nullptr;
};

}  // namespace upshot
