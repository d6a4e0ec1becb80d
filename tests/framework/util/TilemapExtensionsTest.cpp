// Enumeration of a tile map's layer 0.

#include <gtest/gtest.h>

#include "framework/util/TilemapExtensions.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

// Checks that layer 0 of a tile map is listed in a fixed order, filtered by tile class and
// counted. WallTile adds nothing to Tile but its type, so a map mixing the two shows whether the
// template argument of GetTiles selects by class. One test fills a map out of order and later
// empties a cell; the other queries a map that was never filled.
class WallTile : public Tile {};

TEST(TilemapExtensionsTest, TilesComeRowByRowFromTheLowestAndOnlyOfTheAskedKind) {
    Engine engine;
    Tilemap& map = engine.CreateObject("map").AddComponent<Tilemap>();
    auto make = [](const char* name, bool wall) {
        std::shared_ptr<Tile> t = wall ? std::make_shared<WallTile>() : std::make_shared<Tile>();
        t->Name = name;
        return t;
    };
    map.SetTile({1, 2, 0}, make("top", true));
    map.SetTile({-1, 0, 0}, make("left", false));
    map.SetTile({3, 0, 0}, make("right", true));
    map.SetTile({0, 1, 0}, make("middle", false));
    // In the same column and row as middle but at z 1. It is a WallTile, so only its layer keeps
    // it out of both lists and the count.
    map.SetTile({0, 1, 1}, make("upper layer", true));

    std::vector<std::string> names;
    for (Tile* t : TilemapExtensions::GetTiles<Tile>(map)) names.push_back(t->Name);
    // Rising y first, then rising x: row 0 gives left at -1 and right at 3, then come middle in
    // row 1 and top in row 2.
    EXPECT_EQ((std::vector<std::string>{"left", "right", "middle", "top"}), names);

    names.clear();
    for (WallTile* t : TilemapExtensions::GetTiles<WallTile>(map)) names.push_back(t->Name);
    EXPECT_EQ((std::vector<std::string>{"right", "top"}), names);

    EXPECT_EQ(4, TilemapExtensions::GetNumberOfTiles(map));
    // Setting a null tile empties the cell, so the count drops from 4 to 3.
    map.SetTile({3, 0, 0}, nullptr);
    EXPECT_EQ(3, TilemapExtensions::GetNumberOfTiles(map));
}

TEST(TilemapExtensionsTest, AnEmptyMapHasNoTiles) {
    Engine engine;
    Tilemap& map = engine.CreateObject("map").AddComponent<Tilemap>();
    EXPECT_TRUE(TilemapExtensions::GetTiles<TileBase>(map).empty());
    EXPECT_EQ(0, TilemapExtensions::GetNumberOfTiles(map));
}

}  // namespace
}  // namespace upshot
