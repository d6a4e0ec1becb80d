#include "framework/config/GameplayConfiguration.h"

#include "framework/config/ConfigurationReader.h"
#include "framework/progress/PlayerProgressHelper.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace upshot {

void GameplayConfiguration::ClearAllGameFiles() {
    PlayerProgressHelper::DeleteSaveFile();
    KeyValueStore::Instance().DeleteAll();
    Log::Info("All data cleared!");
}

void GameplayConfiguration::ReadFields(ConfigurationReader& reader) {
    reader.Float("currencyAnimationSpeed", currencyAnimationSpeed);
    reader.Float("closeCapAnimationSpeed", closeCapAnimationSpeed);
    reader.Seconds("packSpawnAnimationTime", packSpawnAnimationTime);
}

}  // namespace upshot
