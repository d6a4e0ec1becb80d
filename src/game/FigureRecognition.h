#pragma once
/// Which configured figure a drawing is, under any rotation or mirroring of the table.

#include <vector>

#include "game/GameConfiguration.h"

namespace upshot {

/// The index of the first figure of `figures` that matches `points` at the earliest anchor
/// (anchor outer, figure, then matrix inner), or -1. A figure matches at anchor i with matrix M
/// when every transformed figure cell is one of the differences points[i] - points[k].
int RecognizeFigure(const std::vector<FigureDefinition>& figures, const std::vector<Mat4>& matrices,
                    const std::vector<Int2>& points);

/// The 19 fixed four-cell drawings: every rotation and mirroring of the line, square, T, S and L.
std::vector<std::vector<Int2>> AllFourCellDrawings();

}  // namespace upshot
