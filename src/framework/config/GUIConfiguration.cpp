/*
 * Loads the GUI settings and announces visibility changes. Reading a file sets GuiVisible without
 * raising the event, so code that changes the flag at run time must call the notification itself.
 */
#include "framework/config/GUIConfiguration.h"

#include "framework/config/ConfigurationReader.h"
#include "platform/Log.h"

namespace upshot {

void GUIConfiguration::OnGuiVisibleValueChanged() {
    Log::Info("OnGuiVisibleValueChanged");
    // Carries no value, so listeners have to read GuiVisible, which must be set before this call.
    GuiVisibleValueChanged().Raise();
}

Event<>& GUIConfiguration::GuiVisibleValueChanged() {
    // Created on first use and shared by the whole program, so listeners stay subscribed when the
    // record is replaced by a newly loaded one.
    static Event<> changed;
    return changed;
}

void GUIConfiguration::ReadFields(ConfigurationReader& reader) {
    reader.Seconds("defaultBlendTime", defaultBlendTime);
    reader.Seconds("toSubtaskBlendTime", toSubtaskBlendTime);
    reader.Seconds("winPanelDelay", winPanelDelay);
    reader.Seconds("winPanelWithExplosivesDelay", winPanelWithExplosivesDelay);
    reader.Bool("GuiVisible", GuiVisible);
    reader.Bool("DebugGuiVisible", DebugGuiVisible);
    reader.WebAddress("privacyPolicyURL", privacyPolicyURL);
    reader.Bool("physicalBackButtonEnable", physicalBackButtonEnable);
    reader.Seconds("showScreenTime", showScreenTime);
    reader.Seconds("hideScreenTime", hideScreenTime);
    reader.Seconds("showPopupTime", showPopupTime);
    reader.Seconds("hidePopusTime", hidePopusTime);
    reader.Seconds("interactableAfter", interactableAfter);
}

}  // namespace upshot
