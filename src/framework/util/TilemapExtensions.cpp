#include "framework/util/TilemapExtensions.h"

namespace upshot {

int TilemapExtensions::GetNumberOfTiles(const Tilemap& tilemap) {
    int count = 0;
    const BoundsInt& b = tilemap.CellBounds();
    for (int y = b.position.y; y < b.position.y + b.size.y; ++y)
        for (int x = b.position.x; x < b.position.x + b.size.x; ++x)
            if (tilemap.HasTile(Int3(x, y, 0))) count++;
    return count;
}

}  // namespace upshot
