#include "app/Bot.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/LegalDrawings.h"

namespace upshot {

BotRules BotRules::From(const GameConfiguration& config, float cancellationZoneHeight) {
    BotRules r;
    r.drawingAreaHeight = config.DrawingAreaHeight;
    r.dangerZoneHeight = config.DangerZoneHeight;
    // The drawing controller cancels in every row y with y < the strip's height.
    r.firstDrawableRow = std::min(DrawingRules::FirstRowAbove(cancellationZoneHeight),
                                  std::max(0, config.DrawingAreaHeight));
    r.figures = config.Figures;
    return r;
}

std::vector<std::vector<Int2>> Bot::LegalDrawings(const Occupancy& board,
                                                  const std::vector<Int2>* allowed) const {
    DrawingRules rules;
    rules.FirstDrawableRow = _rules.firstDrawableRow;
    rules.DrawingAreaHeight = _rules.drawingAreaHeight;
    rules.Figures = _rules.figures;
    rules.Allowed = allowed;
    return upshot::LegalDrawings(board, rules);
}

DrawingOutcome Bot::Simulate(const Occupancy& board, const std::vector<Int2>& drawing) const {
    DrawingOutcome result;
    Occupancy b = board;
    const int width = b.Width(), height = b.Height();
    const int bottom = _rules.drawingAreaHeight;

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
        if (bottom < height && b.At({x, bottom})) result.lost = true;
    result.board = std::move(b);
    return result;
}

double Bot::Score(const DrawingOutcome& outcome) const {
    const Occupancy& b = outcome.board;
    const int width = b.Width(), height = b.Height();
    const int bottom = _rules.drawingAreaHeight;
    double score = 60.0 * outcome.rowsCleared;
    if (outcome.lost) score -= 1e6;

    int depthSum = 0, holes = 0, bumpiness = 0, lowestOverall = height, stuck = 0;
    int previous = -1;
    for (int x = 0; x < width; ++x) {
        // Blocks hang from the top: a column's front is its lowest block above the drawing area.
        int lowest = height;
        for (int y = bottom; y < height; ++y)
            if (b.At({x, y})) {
                lowest = y;
                break;
            }
        // Empty cells behind the front can no longer be reached by a shot from below.
        for (int y = lowest + 1; y < height; ++y) holes += !b.At({x, y});
        // Blocks left in the drawing area take cells away from later drawings.
        for (int y = 0; y < bottom; ++y) stuck += b.At({x, y});
        depthSum += height - lowest;
        if (previous >= 0) bumpiness += std::abs(lowest - previous);
        previous = lowest;
        lowestOverall = std::min(lowestOverall, lowest);
    }
    // Rows each nearly full are clears about to happen.
    double fill = 0;
    for (int y = bottom; y < height; ++y) {
        int n = 0;
        for (int x = 0; x < width; ++x) n += b.At({x, y});
        fill += double(n * n) / double(width * width);
    }
    const int margin = lowestOverall - bottom;  // rows between the front and the lose row
    const int safe = _rules.dangerZoneHeight + 3;
    const double danger = margin < safe ? double((safe - margin) * (safe - margin)) : 0.0;

    score -= 0.6 * depthSum + 5.0 * holes + 1.0 * bumpiness + 25.0 * stuck + 12.0 * danger;
    score += 4.0 * fill;
    return score;
}

std::vector<Int2> Bot::ChooseDrawing(const Occupancy& board,
                                     const std::vector<Int2>* allowed) const {
    std::vector<Int2> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (auto& drawing : LegalDrawings(board, allowed)) {
        const double score = Score(Simulate(board, drawing));
        if (score > bestScore) {
            bestScore = score;
            best = drawing;
        }
    }
    return best;
}

}  // namespace upshot
