#pragma once
/// The built-in player: tries every legal four-cell drawing on a copy of the board's occupancy
/// (the flight up, the clearing of full rows and the lift below them, or the descent when
/// nothing clears) and picks the one that leaves the best board.

#include <string>
#include <vector>

#include "game/GameConfiguration.h"
#include "game/Occupancy.h"

namespace upshot {

/// The rules of the board that decide what a drawing does.
struct BotRules {
    int drawingAreaHeight = 4;  ///< rows 0 .. n-1 take drawings; row n is the lose row
    int dangerZoneHeight = 2;
    int firstDrawableRow = 1;               ///< lower rows cancel a drawing
    std::vector<FigureDefinition> figures;  ///< only drawings these recognise are tried

    static BotRules From(const GameConfiguration& config, float cancellationZoneHeight);
};

/// What one drawing leads to, before any new enemy figures come in.
struct DrawingOutcome {
    int rowsCleared = 0;
    bool lost = false;
    Occupancy board;  ///< after the clears, or after the descent when nothing cleared
};

class Bot {
public:
    explicit Bot(BotRules rules) : _rules(std::move(rules)) {}

    /// Every legal drawing in pointer order (each cell touches an earlier one): four connected,
    /// free, recognised cells in the drawable rows, and only `allowed` cells when it is given.
    std::vector<std::vector<Int2>> LegalDrawings(const Occupancy& board,
                                                 const std::vector<Int2>* allowed = nullptr) const;
    /// The turn of `drawing` on `board`: the flight, the clears, the descent.
    DrawingOutcome Simulate(const Occupancy& board, const std::vector<Int2>& drawing) const;
    /// How good a turn's result is (higher is better).
    double Score(const DrawingOutcome& outcome) const;
    /// The best legal drawing in pointer order; empty when there is none. Ties go to the first
    /// in the order of LegalDrawings, so a board always gets the same answer.
    std::vector<Int2> ChooseDrawing(const Occupancy& board,
                                    const std::vector<Int2>* allowed = nullptr) const;

private:
    BotRules _rules;
};

}  // namespace upshot
