/*
 * Builds a detached occupancy copy from a live grid or from text rows.
 */
#include "game/Occupancy.h"

namespace upshot {

Occupancy Occupancy::Of(const Grid& grid) {
    Occupancy o(grid.Width(), grid.Height());
    for (int x = 0; x < grid.Width(); ++x)
        for (int y = 0; y < grid.Height(); ++y) o.Set({x, y}, grid.IsOccupied(x, y));
    return o;
}

Occupancy Occupancy::FromRows(const std::vector<std::string>& rows) {
    const int height = int(rows.size());
    const int width = rows.empty() ? 0 : int(rows[0].size());
    Occupancy o(width, height);
    // The first text row is the top: of three, it becomes y = 2. The first row sets the width;
    // missing cells stay empty.
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width && x < int(rows[size_t(r)].size()); ++x)
            o.Set({x, height - 1 - r}, rows[size_t(r)][size_t(x)] != '.');
    return o;
}

}  // namespace upshot
