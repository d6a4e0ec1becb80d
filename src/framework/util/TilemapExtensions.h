#pragma once
/// Enumeration of a tile map's layer 0 within its bounds, row by row from the lowest row, left to
/// right.

#include <vector>

#include "platform/Tilemap.h"

namespace upshot {

class TilemapExtensions {
public:
    /// The tiles of kind T on layer 0, row by row from the lowest row, left to right.
    template <class T>
    static std::vector<T*> GetTiles(const Tilemap& tilemap) {
        std::vector<T*> tiles;
        const BoundsInt& b = tilemap.CellBounds();
        for (int y = b.Position.y; y < b.Position.y + b.Size.y; ++y)
            for (int x = b.Position.x; x < b.Position.x + b.Size.x; ++x)
                if (T* t = tilemap.GetTile<T>(Int3(x, y, 0))) tiles.push_back(t);
        return tiles;
    }
    /// The number of cells of layer 0 within the bounds that hold any tile.
    static int GetNumberOfTiles(const Tilemap& tilemap);
};

}  // namespace upshot
