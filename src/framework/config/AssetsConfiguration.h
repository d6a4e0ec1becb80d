#pragma once
/// Object templates a game built on the framework spawns (task buttons, trash, hot items,
/// enemies, water voxels, coins, diamonds). Not read by this game.

#include <vector>

#include "framework/config/ConfigurationOf.h"
#include "framework/config/TemplateReference.h"

namespace upshot {

class AssetsConfiguration : public ConfigurationOf<AssetsConfiguration> {
public:
    static constexpr const char* KindName = "AssetsConfiguration";

    TemplateReference GUITaskButton_prefab;
    std::vector<TemplateReference> TrashPrefabs;
    std::vector<TemplateReference> HotItemPrefabs;
    TemplateReference enemyPrefab;
    TemplateReference waterVoxelPrefab;
    TemplateReference coinPrefab;
    TemplateReference diamondPrefab;

    void ReadFields(ConfigurationReader& reader) override;
};

}  // namespace upshot
