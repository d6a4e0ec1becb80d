#pragma once
/// Gameplay settings of the framework (animation speeds), and the operation that wipes all
/// saved data.

#include "framework/config/ConfigurationOf.h"

namespace upshot {

class GameplayConfiguration : public ConfigurationOf<GameplayConfiguration> {
public:
    static constexpr const char* KindName = "GameplayConfiguration";

    float currencyAnimationSpeed = 0;
    float closeCapAnimationSpeed = 0;
    float packSpawnAnimationTime = 0;  ///< seconds

    /// Deletes the player progress file if there is one, deletes every key of the key-value
    /// store (the tutorial flag included) and logs "All data cleared!". When a write or a
    /// delete fails, it still wipes what it can, logs a warning instead and returns false.
    static bool ClearAllGameFiles();

    void ReadFields(ConfigurationReader& reader) override;
};

}  // namespace upshot
