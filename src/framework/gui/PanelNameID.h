#pragma once
/// Identifiers of the app's panels; controls may pass them as plain integers.

namespace upshot {

enum class PanelNameID {
    Menu = 0,
    Settings = 1,
    Gameplay = 2,
    GameoverWin = 3,
    GameoverLose = 4,
    Pause = 5,
    HowToPlay = 6,
    ConfirmRestart = 7,
    ConfirmWatch = 8,
    ConfirmNewGame = 9
};

/// The identifier's name ("Gameplay"); the number itself for a value outside the list.
const char* ToString(PanelNameID id);

}  // namespace upshot
