#pragma once
/// The drawings the drawing input can take on a board: four connected free cells in the
/// drawable rows (above the cancellation strip, inside the drawing area) that the configured
/// figures recognise, and only allowed cells when the tutorial restricts them. The built-in
/// player chooses among them; the turn ends the game when none is left.

#include <cstddef>
#include <limits>
#include <vector>

#include "game/GameConfiguration.h"
#include "game/Occupancy.h"

namespace upshot {

/// Where drawings go and which of them count.
struct DrawingRules {
    /// The lowest row a drawing can use: lower rows are the cancellation strip.
    int FirstDrawableRow = 1;
    /// Rows below this one form the drawing area (it is the lose row).
    int DrawingAreaHeight = 4;
    /// A drawing counts only when one of these recognises it.
    std::vector<FigureDefinition> Figures;
    /// When set, the only cells a drawing may use (the tutorial's).
    const std::vector<Int2>* Allowed = nullptr;

    /// The first row the drawing input does not cancel in: it cancels in every row y with
    /// y < `cancellationZoneHeight`.
    static int FirstRowAbove(float cancellationZoneHeight);
};

/// The legal drawings of `board`, each in an order the pointer can draw it (every cell touches
/// an earlier one), at most `limit` of them. The order is fixed: the shapes in the order of
/// AllFourCellDrawings, each from the lowest row and leftmost column on.
std::vector<std::vector<Int2>> LegalDrawings(const Occupancy& board, const DrawingRules& rules,
                                             size_t limit = std::numeric_limits<size_t>::max());

/// Whether `board` has a legal drawing left.
bool AnyLegalDrawing(const Occupancy& board, const DrawingRules& rules);

}  // namespace upshot
