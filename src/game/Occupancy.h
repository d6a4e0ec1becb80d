#pragma once
/// Which cells of a board hold a block: a plain copy of the grid's occupancy, for working out
/// what a drawing can do without touching the game.

#include <string>
#include <vector>

#include "game/Grid.h"

namespace upshot {

/// Which cells hold a block; x in [0, width), y in [0, height), y = 0 the bottom row.
class Occupancy {
public:
    Occupancy() = default;
    Occupancy(int width, int height)
        : _width(width), _height(height), _cells(size_t(width) * size_t(height)) {}
    /// The occupied cells of a grid.
    static Occupancy Of(const Grid& grid);
    /// From rows, top row first, "." empty and anything else occupied.
    static Occupancy FromRows(const std::vector<std::string>& rows);

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Contains(Int2 c) const { return c.x >= 0 && c.y >= 0 && c.x < _width && c.y < _height; }
    /// False outside the board.
    bool At(Int2 c) const { return Contains(c) && _cells[Index(c)]; }
    void Set(Int2 c, bool occupied) { _cells[Index(c)] = occupied; }

private:
    size_t Index(Int2 c) const { return size_t(c.y) * size_t(_width) + size_t(c.x); }
    int _width = 0;
    int _height = 0;
    std::vector<char> _cells;
};

}  // namespace upshot
