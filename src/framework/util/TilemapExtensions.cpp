/*
 * Counts by asking the map about each cell in its bounds, upper edges excluded, so bounds of zero
 * size give 0.
 */
#include "framework/util/TilemapExtensions.h"

namespace upshot {

int TilemapExtensions::GetNumberOfTiles(const Tilemap& tilemap) {
    int count = 0;
    const BoundsInt& b = tilemap.CellBounds();
    for (int y = b.Position.y; y < b.Position.y + b.Size.y; ++y)
        for (int x = b.Position.x; x < b.Position.x + b.Size.x; ++x)
            if (tilemap.HasTile(Int3(x, y, 0))) count++;
    return count;
}

}  // namespace upshot
