#pragma once
/// Builds the app around the board from its designer data (scenes/panels.json): the heads-up
/// display, the panels (pause, settings, end-of-game summary), the highlights of the tutorial's
/// cells, the panel system, the GUI manager, the UI event dispatcher with its input lock, and
/// the controller that runs them.

#include "app/SceneData.h"
#include "platform/Engine.h"

namespace upshot {

/// What the platform lets the app do.
struct AppCapabilities {
    /// The program can end itself (a desktop window); a page in a browser cannot.
    bool CanQuit = true;
    /// The app keeps replays of its games in the save folder (ReplayRecorder).
    bool RecordReplays = false;
    /// The seed the session's rules were seeded with: a shared link carries it.
    uint32_t GameSeed = 0;
};

/// Builds the menus into the active scene, after the game manager (the controller follows it).
void BuildGameMenus(Engine& engine, const SceneData& data, const AppCapabilities& capabilities);

}  // namespace upshot
