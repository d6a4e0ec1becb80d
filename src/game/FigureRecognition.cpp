/*
 * Matches a drawing against figure shapes by trying its cells in turn as the anchor, and lists the
 * four-cell drawings that a set of figures can be tested with. Both functions move cells with
 * Transformations::TransformCell, so a listed drawing and the figure it is matched with are turned
 * by the same rule.
 */
#include "game/FigureRecognition.h"

#include <algorithm>
#include <set>

#include "game/Transformations.h"

namespace upshot {

int RecognizeFigure(const std::vector<FigureDefinition>& figures, const std::vector<Mat4>& matrices,
                    const std::vector<Int2>& points) {
    // One candidate array, rebuilt per anchor; drawings are four cells, so a small fixed buffer.
    std::vector<Int2> candidates(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The differences run from cell to anchor: with anchor (4, 2), the cell (3, 2) becomes (1,
        // 0).
        for (size_t k = 0; k < points.size(); ++k) candidates[k] = points[i] - points[k];
        for (size_t f = 0; f < figures.size(); ++f) {
            for (const Mat4& m : matrices) {
                bool match = true;
                for (Int2 p : figures[f].Points) {
                    const Int2 t = Transformations::TransformCell(m, p);
                    if (std::find(candidates.begin(), candidates.end(), t) == candidates.end()) {
                        match = false;
                        break;
                    }
                }
                // The first hit wins, so when two figures would match at the same anchor, their
                // order in the list settles which index is returned.
                if (match) return int(f);
            }
        }
    }
    return -1;
}

std::vector<std::vector<Int2>> AllFourCellDrawings() {
    const std::vector<std::vector<Int2>> shapes = {
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},  // line
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // square
        {{0, 0}, {1, 0}, {2, 0}, {1, 1}},  // T
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}},  // S
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}},  // L
    };
    // Every symmetry of the square, normalised so the smallest x and y are 0; duplicates removed.
    std::set<std::vector<std::pair<int, int>>> seen;
    std::vector<std::vector<Int2>> out;
    const auto build = Transformations::BuildOrder();
    for (auto& shape : shapes) {
        for (const Mat4& m : build) {
            std::vector<Int2> cells;
            for (Int2 p : shape) cells.push_back(Transformations::TransformCell(m, p));
            Int2 lo = cells[0];
            for (Int2 c : cells) lo = glm::min(lo, c);
            std::vector<std::pair<int, int>> key;
            for (Int2& c : cells) {
                c -= lo;
                key.push_back({c.x, c.y});
            }
            // Sorting makes the key independent of cell order: a line turned half round lists x as
            // 3, 2, 1, 0 but gets the key of the unturned line.
            std::sort(key.begin(), key.end());
            if (seen.insert(key).second) out.push_back(cells);
        }
    }
    return out;
}

}  // namespace upshot
