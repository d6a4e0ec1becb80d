#include "framework/config/GameplayConfiguration.h"

#include <exception>
#include <string>

#include "framework/config/ConfigurationReader.h"
#include "framework/progress/PlayerProgressHelper.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace upshot {

bool GameplayConfiguration::ClearAllGameFiles() {
    bool wiped = true;
    try {
        PlayerProgressHelper::DeleteSaveFile();
    } catch (const std::exception& e) {
        Log::Warning(std::string("Cannot delete the saved progress: ") + e.what());
        wiped = false;
    }
    // The store is wiped even when the progress file could not be: as much goes as can.
    if (!KeyValueStore::Instance().DeleteAll()) wiped = false;
    if (wiped)
        Log::Info("All data cleared!");
    else
        Log::Warning("Not all data could be cleared; see the warnings above");
    return wiped;
}

void GameplayConfiguration::ReadFields(ConfigurationReader& reader) {
    reader.Float("currencyAnimationSpeed", currencyAnimationSpeed);
    reader.Float("closeCapAnimationSpeed", closeCapAnimationSpeed);
    reader.Seconds("packSpawnAnimationTime", packSpawnAnimationTime);
    // Below a line or two the file would rotate at every report.
    reader.Bytes("analyticsFileMaxBytes", analyticsFileMaxBytes, 1024);
}

}  // namespace upshot
