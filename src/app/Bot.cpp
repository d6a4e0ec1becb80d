#include "app/Bot.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/LegalDrawings.h"
#include "game/TurnSimulation.h"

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
    TurnOutcome turn = SimulateTurn(board, drawing, _rules.drawingAreaHeight);
    DrawingOutcome result;
    result.rowsCleared = turn.rowsCleared;
    result.lost = turn.lost;
    result.board = std::move(turn.board);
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
