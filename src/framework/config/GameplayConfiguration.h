#pragma once
/// Gameplay settings of the framework (animation speeds), and the operation that wipes all
/// saved data.

#include <cstdint>

#include "framework/config/ConfigurationOf.h"

namespace upshot {

class GameplayConfiguration : public ConfigurationOf<GameplayConfiguration> {
public:
    static constexpr const char* KindName = "GameplayConfiguration";

    float currencyAnimationSpeed = 0;
    float closeCapAnimationSpeed = 0;
    float packSpawnAnimationTime = 0;  ///< seconds
    /// The size at which the analytics file is set aside as its one older copy and started
    /// anew, so that it never fills a phone's storage.
    uint64_t analyticsFileMaxBytes = 256 * 1024;

    /// Deletes the player progress file if there is one, deletes every key of the key-value
    /// store (the tutorial flag included) and logs "All data cleared!". When a write or a
    /// delete fails, it still wipes what it can, logs a warning instead and returns false.
    static bool ClearAllGameFiles();

    void ReadFields(ConfigurationReader& reader) override;
};

}  // namespace upshot
