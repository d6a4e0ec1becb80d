#include "game/TurnSimulation.h"

namespace upshot {

TurnOutcome SimulateTurn(const Occupancy& board, const std::vector<Int2>& drawing,
                         int drawingAreaHeight) {
    TurnOutcome result;
    Occupancy b = board;
    const int width = b.Width(), height = b.Height();
    const int bottom = drawingAreaHeight;

    // The flight: straight up until the next row would leave the board or meet a block.
    int steps = -1;
    for (int i = 0; i <= height && steps < 0; ++i)
        for (Int2 p : drawing) {
            const Int2 moved(p.x, p.y + i);
            if (!b.Contains(moved) || b.At(moved)) {
                steps = i - 1;
                break;
            }
        }
    if (steps < 0) {
        // The drawing starts on a block: the game refuses it.
        result.lost = true;
        result.board = board;
        return result;
    }
    result.steps = steps;
    for (Int2 p : drawing) b.Set({p.x, p.y + steps}, true);

    // Full rows from the lose row upward clear; the blocks below a cleared row (down to the
    // lose row) move up into it, and the same row is looked at again.
    auto rowFull = [&](int y) {
        for (int x = 0; x < width; ++x)
            if (!b.At({x, y})) return false;
        return true;
    };
    for (int y = bottom; y < height;) {
        if (!rowFull(y)) {
            ++y;
            continue;
        }
        ++result.rowsCleared;
        for (int yy = y; yy > bottom; --yy)
            for (int x = 0; x < width; ++x) b.Set({x, yy}, b.At({x, yy - 1}));
        for (int x = 0; x < width; ++x) b.Set({x, bottom}, false);
    }

    // Nothing cleared: the lose row empties and every block above it comes down one row.
    if (result.rowsCleared == 0 && bottom < height) {
        for (int y = bottom; y <= height - 2; ++y)
            for (int x = 0; x < width; ++x) b.Set({x, y}, b.At({x, y + 1}));
        for (int x = 0; x < width; ++x) b.Set({x, height - 1}, false);
    }

    for (int x = 0; x < width; ++x)
        if (bottom < height && b.At({x, bottom}) && !result.lost) {
            result.lost = true;
            result.losingCell = {x, bottom};
        }
    result.board = std::move(b);
    return result;
}

}  // namespace upshot
