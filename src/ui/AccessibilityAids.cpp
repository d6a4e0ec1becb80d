#include "ui/AccessibilityAids.h"

namespace upshot {

void AccessibilityAids::Awake() {
    _settings = &PlayerSettings::Instance();
    _settings->Changed.Add(this, &AccessibilityAids::OnSettingChanged);
    Apply();
}

void AccessibilityAids::OnDestroy() {
    // The process-wide settings are replaced only when the save folder changes, which a
    // running scene never sees; the pointer is the one subscribed to.
    if (_settings == &PlayerSettings::Instance())
        _settings->Changed.Remove(this, &AccessibilityAids::OnSettingChanged);
    _settings = nullptr;
}

void AccessibilityAids::OnSettingChanged(PlayerSetting setting, bool /*on*/) {
    if (setting == PlayerSetting::ColourBlindSymbols || setting == PlayerSetting::ReducedMotion)
        Apply();
}

void AccessibilityAids::Apply() {
    const PlayerSettings& settings = PlayerSettings::Instance();
    if (Camera* camera = SceneCamera.Get()) camera->ShowSymbols = settings.ColourBlindSymbols();
    if (Animator* pulse = WarningPulse.Get()) {
        const std::string& state = settings.ReducedMotion() ? SteadyState : PulseState;
        if (pulse->CurrentState() != state) pulse->Play(state);
    }
}

}  // namespace upshot
