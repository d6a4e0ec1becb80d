/*
 * Lists the drawings a player could still make by sliding each four-cell shape over the drawable
 * rows and keeping the placements that are free, allowed and recognised. Each surviving placement
 * is put into an order a pointer could follow, and that order is what the recogniser receives. The
 * check for any remaining drawing is the same search stopped at its first result.
 */
#include "game/LegalDrawings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/FigureRecognition.h"
#include "game/Transformations.h"

namespace upshot {

int DrawingRules::FirstRowAbove(float cancellationZoneHeight) {
    // A strip at or below row 0 (or not a number) cancels nowhere; a strip higher than any
    // board leaves no drawable row, and the cap keeps the conversion defined.
    if (!(cancellationZoneHeight > 0)) return 0;
    if (cancellationZoneHeight > 1e9f) return 1'000'000'000;
    // Rounding up gives the first row not below the height: 1.5 cancels rows 0 and 1 and yields 2,
    // while exactly 1 yields 1.
    return int(std::ceil(cancellationZoneHeight));
}

namespace {

bool Adjacent(Int2 a, Int2 b) {
    // Only cells sharing a side give 1; a diagonal neighbour gives 2 and the same cell 0.
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
}

/// The cells in an order the pointer can visit them: each touches one visited before.
std::vector<Int2> PointerOrder(std::vector<Int2> cells) {
    // Sorting fixes the start at the lowest, leftmost cell and makes the result repeatable.
    // `cells` must not be empty.
    std::sort(cells.begin(), cells.end(),
              [](Int2 a, Int2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<Int2> order{cells[0]};
    std::vector<bool> used(cells.size(), false);
    used[0] = true;
    while (order.size() < cells.size()) {
        bool added = false;
        // Takes the first unvisited cell that touches any visited one, then scans again from the
        // start. Cells (1, 0), (0, 1), (1, 1) come out as (1, 0), (1, 1), (0, 1).
        for (size_t i = 0; i < cells.size() && !added; ++i) {
            if (used[i]) continue;
            for (Int2 o : order)
                if (Adjacent(o, cells[i])) {
                    order.push_back(cells[i]);
                    used[i] = added = true;
                    break;
                }
        }
        if (!added) return {};  // not connected
    }
    return order;
}

}  // namespace

std::vector<std::vector<Int2>> LegalDrawings(const Occupancy& board, const DrawingRules& rules,
                                             size_t limit) {
    static const std::vector<std::vector<Int2>> kShapes = AllFourCellDrawings();
    const auto& matrices = *Transformations::Matrices();
    const int top = std::min(rules.DrawingAreaHeight, board.Height());
    std::vector<std::vector<Int2>> out;
    for (const auto& shape : kShapes) {
        // The shape's largest column and row bound the loops below, so the whole shape stays
        // inside the board's width and under `top`.
        Int2 extent(0, 0);
        for (Int2 c : shape) extent = glm::max(extent, c);
        for (int y = rules.FirstDrawableRow; y + extent.y < top; ++y) {
            for (int x = 0; x + extent.x < board.Width(); ++x) {
                // Tested before each placement, so a limit of 0 returns an empty list.
                if (out.size() >= limit) return out;
                std::vector<Int2> cells;
                bool ok = true;
                for (Int2 c : shape) {
                    const Int2 cell(x + c.x, y + c.y);
                    if (board.At(cell)) ok = false;
                    if (rules.Allowed && std::find(rules.Allowed->begin(), rules.Allowed->end(),
                                                   cell) == rules.Allowed->end())
                        ok = false;
                    cells.push_back(cell);
                }
                if (!ok) continue;
                std::vector<Int2> order = PointerOrder(cells);
                if (order.empty() || RecognizeFigure(rules.Figures, matrices, order) < 0) continue;
                out.push_back(std::move(order));
            }
        }
    }
    return out;
}

bool AnyLegalDrawing(const Occupancy& board, const DrawingRules& rules) {
    return !LegalDrawings(board, rules, 1).empty();
}

}  // namespace upshot
