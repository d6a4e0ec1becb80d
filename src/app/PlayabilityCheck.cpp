#include "app/PlayabilityCheck.h"

#include <cstdio>
#include <utility>

#include "app/Bot.h"
#include "game/Transformations.h"

namespace upshot {

namespace {

std::string Rows(int n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

/// The rows above the cancellation strip must take every figure in some orientation: a drawing
/// of a shape that fits nowhere can never be made. Returns whether any figure can be drawn.
bool CheckDrawableRows(const GameConfiguration& c, float strip, const std::string& file,
                       DataErrors& errors) {
    const BotRules rules = BotRules::From(c, strip);
    const int rows = c.DrawingAreaHeight - rules.firstDrawableRow;
    char below[32];
    std::snprintf(below, sizeof below, "%g", double(strip));
    const std::string where = "above the cancellation strip (rows below " + std::string(below) +
                              " cancel a drawing, set in scenes/scene.json)";
    if (rows < 1) {
        errors.Add(file, "DrawingAreaHeight", "leaves no drawable row " + where);
        return false;
    }
    std::string misfits;
    for (const FigureDefinition& f : c.Figures) {
        Int2 lo = f.Points[0], hi = f.Points[0];
        for (Int2 p : f.Points) lo = glm::min(lo, p), hi = glm::max(hi, p);
        const int w = hi.x - lo.x + 1, h = hi.y - lo.y + 1;  // cells checked to be near (0, 0)
        // A quarter turn swaps the sides of the figure's box; a mirror keeps them.
        const bool fits = (w <= c.GridSize.x && h <= rows) || (h <= c.GridSize.x && w <= rows);
        if (!fits) misfits += (misfits.empty() ? "" : ", ") + f.Name;
    }
    if (!misfits.empty())
        errors.Add(file, "DrawingAreaHeight",
                   "leaves " + Rows(rows) + " to draw in " + where + "; " + Shorten(misfits, 80) +
                       " fit there in no orientation");
    return misfits.empty();
}

/// The tutorial ends on a clear of exactly three rows: some drawing in its cells must make one
/// on the board of its placed figures. The turn is played on a copy of the board as the
/// built-in player plays it.
void CheckTutorialClear(const GameConfiguration& c, float strip, const std::string& file,
                        DataErrors& errors) {
    const Bot bot(BotRules::From(c, strip));
    Occupancy board(c.GridSize.x, c.GridSize.y);
    // On the empty board: whether the allowed cells take a drawing at all.
    if (bot.LegalDrawings(board, &c.TutorialAllowedDrawPoints).empty()) {
        errors.Add(file, "TutorialAllowedDrawPoints",
                   "holds no four connected cells, so no drawing can be made in the tutorial");
        return;
    }
    const auto matrices = Transformations::BuildOrder();
    for (const PredefinedFigure& p : c.TutorialFigures)
        for (Int2 q : c.Figures[size_t(p.FigureDefIndex)].Points)
            board.Set(p.Offset - Transformations::TransformCell(matrices[size_t(p.MatrixIndex)], q),
                      true);
    for (const auto& drawing : bot.LegalDrawings(board, &c.TutorialAllowedDrawPoints))
        if (bot.Simulate(board, drawing).rowsCleared == 3) return;
    errors.Add(file, "TutorialAllowedDrawPoints",
               "no drawing in these cells clears three rows at once on the TutorialFigures, so "
               "the tutorial cannot end");
}

}  // namespace

void CheckPlayability(const GameConfiguration& config, float cancellationZoneHeight,
                      const std::string& file, DataErrors& errors) {
    if (CheckDrawableRows(config, cancellationZoneHeight, file, errors) &&
        config.TutorialMode != TutorialMode::Never)
        CheckTutorialClear(config, cancellationZoneHeight, file, errors);
}

}  // namespace upshot
