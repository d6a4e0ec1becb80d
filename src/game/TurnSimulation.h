#pragma once
/// What a drawing's turn does to a board, worked out on a copy of its occupancy with the turn's
/// rules: the flight straight up, the clearing of full rows with the lift of the blocks below
/// them, or the descent of every block when nothing clears, and whether that loses the game.
/// The new enemy figures of a refill are not part of it (they are random and enter at the top).

#include <vector>

#include "game/Occupancy.h"

namespace upshot {

/// What one drawing leads to, before any new enemy figures come in.
struct TurnOutcome {
    /// Rows the figure flies up; -1 when a drawn cell is itself taken (the game refuses it).
    int steps = -1;
    int rowsCleared = 0;
    /// A block stands in the lose row afterwards (or the drawing was refused).
    bool lost = false;
    /// The first cell found in the lose row afterwards: the block that loses the game.
    Int2 losingCell{-1, -1};
    Occupancy board;  ///< after the clears, or after the descent when nothing cleared
};

/// The turn of `drawing` on `board`; rows 0 .. drawingAreaHeight - 1 are the drawing area and
/// row drawingAreaHeight the lose row.
TurnOutcome SimulateTurn(const Occupancy& board, const std::vector<Int2>& drawing,
                         int drawingAreaHeight);

}  // namespace upshot
