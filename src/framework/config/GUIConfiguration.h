#pragma once
/// Settings of the panel system and the GUI manager: fade durations, the back-key switch and
/// whether the GUI is shown.

#include <string>

#include "framework/config/ConfigurationOf.h"
#include "platform/Event.h"

namespace upshot {

class GUIConfiguration : public ConfigurationOf<GUIConfiguration> {
public:
    static constexpr const char* KindName = "GUIConfiguration";

    float defaultBlendTime = 0.5f;             ///< seconds
    float toSubtaskBlendTime = 0.5f;           ///< seconds
    float winPanelDelay = 1.5f;                ///< seconds
    float winPanelWithExplosivesDelay = 1.5f;  ///< seconds
    bool GuiVisible = true;                    ///< opacity of the GUI manager's interface
    bool DebugGuiVisible = false;
    std::string privacyPolicyURL = "https://example.com/upshot/privacy";
    bool physicalBackButtonEnable = true;  ///< the back key closes the top panel
    float showScreenTime = 0.7f;           ///< seconds: screen fade-in
    float hideScreenTime = 0.7f;           ///< seconds: screen fade-out
    float showPopupTime = 0.7f;            ///< seconds: popup fade-in
    float hidePopusTime = 0.7f;            ///< seconds: popup fade-out and visibility fades
    /// Seconds of real time after a show starts until its controls take taps.
    float interactableAfter = 0.7f;

    /// Called after GuiVisible has been changed: logs "OnGuiVisibleValueChanged" and raises
    /// GuiVisibleValueChanged, to which the GUI manager listens so the new value shows at once.
    void OnGuiVisibleValueChanged();
    static Event<>& GuiVisibleValueChanged();

    void ReadFields(ConfigurationReader& reader) override;
};

}  // namespace upshot
