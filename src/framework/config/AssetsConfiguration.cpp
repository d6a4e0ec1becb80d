/*
 * Ties each template field to the file member of the same name. A field added to the record must
 * be read here too, or the reader's unknown-field check refuses files that set it.
 */
#include "framework/config/AssetsConfiguration.h"

#include "framework/config/ConfigurationReader.h"

namespace upshot {

void AssetsConfiguration::ReadFields(ConfigurationReader& reader) {
    reader.Template("GUITaskButton_prefab", GUITaskButton_prefab);
    reader.Templates("TrashPrefabs", TrashPrefabs);
    reader.Templates("HotItemPrefabs", HotItemPrefabs);
    reader.Template("enemyPrefab", enemyPrefab);
    reader.Template("waterVoxelPrefab", waterVoxelPrefab);
    reader.Template("coinPrefab", coinPrefab);
    reader.Template("diamondPrefab", diamondPrefab);
}

}  // namespace upshot
