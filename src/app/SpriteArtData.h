#pragma once
/// Reads and checks the looks of the game's sprites (assets/scenes/sprites.json): for each name,
/// one of the renderer's generic shapes with its parameters and an optional icon.

#include <string>
#include <vector>

#include "platform/DataReader.h"
#include "platform/SpriteArt.h"

namespace upshot {

/// The sprite data file, relative to the asset folder.
constexpr const char* kSpritesFile = "scenes/sprites.json";

/// Sprites that the game's code draws by name (beside those the scene data names), with what
/// draws them: the file must define each.
constexpr const char* kButtonSprite = "button";
constexpr const char* kPanelSprite = "popup";
constexpr const char* kTutorialCellSprite = "tutorial-cell";
struct CodeSprite {
    const char* name;
    const char* drawnBy;
};
const std::vector<CodeSprite>& CodeSprites();

/// Reads the whole file's object into `out` (which holds the built-ins), recording every fault
/// in the reader's errors.
void ReadSpriteArts(const DataReader& r, SpriteArtTable& out);

/// Records a fault of `key` when `arts` (null: its file could not be read, nothing to check
/// against) has no sprite named `name`.
void RequireSpriteArt(const DataReader& r, const std::string& key, const std::string& name,
                      const SpriteArtTable* arts);

}  // namespace upshot
