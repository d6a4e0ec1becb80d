#pragma once
/// Assembles the game scene from its designer data: camera, templates, board objects, warning,
/// popup UI, tutorial overlay and hand, particles, and last the game manager with its drawing
/// controller (whose creation reads the game manager).

#include <memory>
#include <optional>

#include "app/GameMenus.h"
#include "app/SceneData.h"
#include "platform/Engine.h"

namespace upshot {

/// The scene's name, as Restart reloads it.
constexpr const char* kGameSceneName = "Game";

/// Builds the objects of the game scene into the active scene of `engine`.
/// With `sounds` the scene also gets the game's audio behaviour, playing them.
void BuildGameScene(Engine& engine, const SceneData& data, const AppCapabilities& capabilities = {},
                    const GameSoundBank* sounds = nullptr);

/// Registers the game scene under kGameSceneName; the data (and the sounds, when there are
/// any) are shared by every reload.
void RegisterGameScene(Engine& engine, std::shared_ptr<const SceneData> data,
                       AppCapabilities capabilities = {},
                       std::optional<GameSoundBank> sounds = std::nullopt);

}  // namespace upshot
