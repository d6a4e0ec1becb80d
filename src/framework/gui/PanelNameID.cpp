/*
 * Turns a panel identifier into text: a string literal for a listed value, the decimal number from
 * a per-thread buffer for one outside the list.
 */
#include "framework/gui/PanelNameID.h"

#include <string>

namespace upshot {

const char* ToString(PanelNameID id) {
    switch (id) {
        case PanelNameID::Menu:
            return "Menu";
        case PanelNameID::Settings:
            return "Settings";
        case PanelNameID::Gameplay:
            return "Gameplay";
        case PanelNameID::GameoverWin:
            return "GameoverWin";
        case PanelNameID::GameoverLose:
            return "GameoverLose";
        case PanelNameID::Pause:
            return "Pause";
        case PanelNameID::HowToPlay:
            return "HowToPlay";
        case PanelNameID::ConfirmRestart:
            return "ConfirmRestart";
        case PanelNameID::ConfirmWatch:
            return "ConfirmWatch";
        case PanelNameID::ConfirmNewGame:
            return "ConfirmNewGame";
    }
    // An integer overload may carry any number; name it by its value.
    thread_local std::string number;
    // The returned pointer holds only until the next unlisted value is named on this thread: 12
    // gives "12", and a later 13 overwrites it.
    number = std::to_string(int(id));
    return number.c_str();
}

}  // namespace upshot
