/*
 * Loads the settings record in two steps that share the GameConfiguration. ReadGameConfiguration
 * copies the fields out of the data, resolves material names and reports what has the wrong form;
 * ValidateGameConfiguration then checks the values against each other. Validation collects faults
 * instead of stopping at the first, so its later checks are guarded by flags such as figuresSound
 * and gridSound, which tell whether the earlier ones left data that can be indexed and
 * transformed. Tutorial placements are tested by replaying them in order on an empty board.
 */
#include "game/GameConfigurationLoader.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "game/FigureRecognition.h"
#include "game/Transformations.h"

namespace upshot {

// This list is what ReadGameConfiguration hands to RejectUnknown, so a field newly read there must
// be named here as well. Rules is absent because it doesn't come from this record.
const std::vector<std::string>& GameConfigurationFields() {
    static const std::vector<std::string> kFields = {
        "GridSize",          "DrawingAreaHeight",   "DangerZoneHeight",
        "Figures",           "TutorialMode",        "TutorialAllowedDrawPoints",
        "TutorialFigures",   "CubeDespawnDuration", "DescentDuration",
        "DesentOffsetCurve", "AscentDuration",      "AscentOffsetCurve",
        "CollisionDuration", "CollisionCurve",      "CompressionCurve",
        "SpawnDuration",     "SpawnOffsetCurve",    "SpawnHeight",
        "DebrisMassRange",   "DebrisDragRange",     "SpringStrength",
        "SpringDistance",    "LossMarkDuration"};
    return kFields;
}

namespace {

// Takes the mode as a name or as its number, so "Once" and 2 mean the same. A missing field or a
// bad value leaves `out` as it was.
void ReadTutorialMode(const DataReader& r, TutorialMode& out) {
    if (!r.Has("TutorialMode")) return;
    const auto& j = r.Node()["TutorialMode"];
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (TutorialMode m : {TutorialMode::Never, TutorialMode::Always, TutorialMode::Once})
            if (s == ToString(m)) {
                out = m;
                return;
            }
        r.Fail("TutorialMode", "must be Never, Always or Once");
        return;
    }
    int v = 0;
    if (!r.Read("TutorialMode", v)) return;
    // The range is checked before the cast, so that `out` can hold nothing but one of the three
    // named modes.
    if (v < 0 || v > 2) {
        r.Fail("TutorialMode", "must be Never, Always or Once");
        return;
    }
    out = TutorialMode(v);
}

/// The colour-blind aid tells figures apart by their materials' symbols: every figure needs
/// one, and figures of different materials need different ones.
void CheckFigureSymbols(const std::vector<DataReader>& readers,
                        const std::vector<FigureDefinition>& figures) {
    for (size_t i = 0; i < figures.size() && i < readers.size(); ++i) {
        const MaterialRef& m = figures[i].Material;
        // Without a resolved material there is no symbol to compare.
        if (!m) continue;
        if (m->Symbol == CubeSymbol::None) {
            readers[i].Fail("Material", "material \"" + m->Name +
                                            "\" has no Symbol (the colour-blind aid needs one)");
            continue;
        }
        // Looks back at earlier figures only, so a clashing pair is reported once, at the later
        // figure, and the break keeps it to the first clash found. Figures that share one material
        // may share its symbol.
        for (size_t j = 0; j < i; ++j) {
            const MaterialRef& other = figures[j].Material;
            if (other && other != m && other->Symbol == m->Symbol) {
                readers[i].Fail("Material", "material \"" + m->Name + "\" has the Symbol of \"" +
                                                other->Name + "\" (Figures[" + std::to_string(j) +
                                                "]); figures need different symbols");
                break;
            }
        }
    }
}

}  // namespace

// Checks the form of the data, not the sense of the values: a negative height or an index beyond
// the figures passes here and is left to ValidateGameConfiguration.
void ReadGameConfiguration(const DataReader& r, const MaterialLibrary& materials,
                           GameConfiguration& c) {
    r.RejectUnknown(GameConfigurationFields());
    r.Read("GridSize", c.GridSize);
    r.Read("DrawingAreaHeight", c.DrawingAreaHeight, false);
    r.Read("DangerZoneHeight", c.DangerZoneHeight, false);

    std::vector<DataReader> figures;
    if (r.Array("Figures", figures)) {
        // The list read replaces what the record held before; if Figures can't be read as an
        // array, the old list stays.
        c.Figures.clear();
        for (auto& f : figures) {
            FigureDefinition def;
            if (!f.IsObject()) {
                f.Fail("", "must be an object");
                continue;
            }
            f.RejectUnknown({"Name", "Material", "Points"});
            f.Read("Name", def.Name);
            std::string material;
            // A figure whose material name isn't found is still added, with Material left at its
            // default, so that its cells are validated in the same run.
            if (f.Read("Material", material)) {
                auto it = materials.find(material);
                if (it == materials.end())
                    f.Fail("Material", "no material named \"" + Shorten(material) + "\"");
                else
                    def.Material = it->second;
            }
            f.Read("Points", def.Points);
            c.Figures.push_back(std::move(def));
        }
        CheckFigureSymbols(figures, c.Figures);
    }

    ReadTutorialMode(r, c.TutorialMode);
    r.Read("TutorialAllowedDrawPoints", c.TutorialAllowedDrawPoints, false);
    std::vector<DataReader> tutorial;
    if (r.Array("TutorialFigures", tutorial, false)) {
        // As with the figures, the old placements are dropped once the new array has been read.
        // FigureDefIndex isn't compared with the figures here; that waits for validation.
        c.TutorialFigures.clear();
        for (auto& t : tutorial) {
            PredefinedFigure p;
            if (!t.IsObject()) {
                t.Fail("", "must be an object");
                continue;
            }
            t.RejectUnknown({"FigureDefIndex", "Offset", "MatrixIndex"});
            t.Read("FigureDefIndex", p.FigureDefIndex);
            t.Read("Offset", p.Offset);
            t.Read("MatrixIndex", p.MatrixIndex);
            c.TutorialFigures.push_back(p);
        }
    }
    // A tutorial that can run needs both lists; say so here, where the file is read.
    if (c.TutorialMode != TutorialMode::Never) {
        if (!r.Has("TutorialAllowedDrawPoints"))
            r.Fail("TutorialAllowedDrawPoints",
                   "missing (required when TutorialMode is not Never)");
        if (!r.Has("TutorialFigures"))
            r.Fail("TutorialFigures", "missing (required when TutorialMode is not Never)");
    }

    // The trailing false marks a field that may be left out and then keeps the record's default.
    // The curves and the debris ranges have no usable default, so they are read without it.
    r.Read("CubeDespawnDuration", c.CubeDespawnDuration, false);
    r.Read("DescentDuration", c.DescentDuration, false);
    r.Read("DesentOffsetCurve", c.DesentOffsetCurve);
    r.Read("AscentDuration", c.AscentDuration, false);
    r.Read("AscentOffsetCurve", c.AscentOffsetCurve);
    r.Read("CollisionDuration", c.CollisionDuration, false);
    r.Read("CollisionCurve", c.CollisionCurve);
    r.Read("CompressionCurve", c.CompressionCurve);
    r.Read("SpawnDuration", c.SpawnDuration, false);
    r.Read("SpawnOffsetCurve", c.SpawnOffsetCurve);
    r.Read("SpawnHeight", c.SpawnHeight, false);
    r.Read("LossMarkDuration", c.LossMarkDuration, false);
    r.Read("DebrisMassRange", c.DebrisMassRange);
    r.Read("DebrisDragRange", c.DebrisDragRange);
    r.Read("SpringStrength", c.SpringStrength, false);
    r.Read("SpringDistance", c.SpringDistance, false);
}

namespace {

/// The larger side of the figure's bounding box: its width in some orientation.
int Extent(const FigureDefinition& f) {  // cells within kMaxGridSide: no overflow
    if (f.Points.empty()) return 0;
    Int2 lo = f.Points[0], hi = f.Points[0];
    for (Int2 p : f.Points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return std::max(hi.x - lo.x, hi.y - lo.y) + 1;
}

// Tests each axis by itself, so the allowed cells form a square around (0, 0), borders included.
// Plain comparisons hold for every int, whereas abs would overflow on the smallest one. Extent
// relies on this test having passed before it subtracts coordinates.
bool WithinReach(Int2 p) {
    return p.x >= -kMaxGridSide && p.x <= kMaxGridSide && p.y >= -kMaxGridSide &&
           p.y <= kMaxGridSide;
}

/// `grid` is known to be within 1 .. kMaxGridSide on both sides here.
void CheckTutorialPlacement(const GameConfiguration& c, const std::string& file,
                            DataErrors& errors) {
    // Replays the placements in list order on an empty board and stops at the first one that
    // fails, since those after it would be judged against a wrong board. The caller must have
    // found both the grid and the figures sound: the grid size sets the allocation below, and the
    // figures' cells are used without further checks.
    const auto matrices = Transformations::BuildOrder();
    // Indexed as occupied[x][y], column first.
    std::vector<std::vector<bool>> occupied(size_t(c.GridSize.x),
                                            std::vector<bool>(size_t(c.GridSize.y)));
    for (size_t i = 0; i < c.TutorialFigures.size(); ++i) {
        const PredefinedFigure& p = c.TutorialFigures[i];
        const std::string field = "TutorialFigures[" + std::to_string(i) + "]";
        bool bad = false;
        // This check and the next two are independent, so one placement can report up to three bad
        // fields before the function gives up. Passing them is what makes the indexing of Figures
        // and matrices further down valid.
        if (p.FigureDefIndex < 0 || size_t(p.FigureDefIndex) >= c.Figures.size()) {
            errors.Add(file, field + ".FigureDefIndex",
                       "must be an index into Figures (0 to " +
                           std::to_string(int(c.Figures.size()) - 1) + ")");
            bad = true;
        }
        if (p.MatrixIndex < 0 || p.MatrixIndex > 15) {
            errors.Add(file, field + ".MatrixIndex", "must be 0 to 15");
            bad = true;
        }
        // The anchor is one of the figure's cells, as every figure holds (0, 0).
        if (p.Offset.x < 0 || p.Offset.y < 0 || p.Offset.x >= c.GridSize.x ||
            p.Offset.y >= c.GridSize.y) {
            errors.Add(file, field + ".Offset",
                       "cell " + ToString(p.Offset) + " lies outside the board");
            bad = true;
        }
        if (bad) return;  // later placements depend on this one
        // The matrices are in build order here, as they are when the tutorial is placed.
        const FigureDefinition& f = c.Figures[size_t(p.FigureDefIndex)];
        std::vector<Int2> cells;
        std::string problem;
        for (Int2 q : f.Points) {
            // The transformed cell is subtracted because RecognizeFigure matches on anchor minus
            // cell; solving for the cell gives this line. With Offset (4, 2) and a transformed
            // cell (1, 0), the board cell is (3, 2). Adding instead would mirror the figure
            // through its anchor.
            Int2 cell =
                p.Offset - Transformations::TransformCell(matrices[size_t(p.MatrixIndex)], q);
            if (cell.x < 0 || cell.y < 0 || cell.x >= c.GridSize.x || cell.y >= c.GridSize.y)
                problem = "cell " + ToString(cell) + " lies outside the board";
            else if (occupied[size_t(cell.x)][size_t(cell.y)])
                problem = "cell " + ToString(cell) + " is taken by an earlier tutorial figure";
            // Leaves at the first bad cell, before it is stored, so `cells` holds nothing but free
            // cells on the board.
            if (!problem.empty()) break;
            cells.push_back(cell);
        }
        if (problem.empty()) {
            // cells[0] exists: a sound figure has at least one point, and an empty `problem` means
            // that its points were all stored.
            int minY = cells[0].y, maxY = cells[0].y;
            for (Int2 cell : cells) {
                minY = std::min(minY, cell.y);
                maxY = std::max(maxY, cell.y);
            }
            // Only rows between the figure's lowest and highest cell can be filled by placing it,
            // so the others are skipped. A row counts as full when each column is taken by an
            // earlier figure or by this one: on a board 6 wide, four cells laid beside two
            // occupied ones are refused.
            for (int y = minY; y <= maxY && problem.empty(); ++y) {
                bool full = true;
                for (int x = 0; x < c.GridSize.x && full; ++x)
                    full = occupied[size_t(x)][size_t(y)] ||
                           std::find(cells.begin(), cells.end(), Int2(x, y)) != cells.end();
                if (full) problem = "would fill row " + std::to_string(y);
            }
        }
        if (!problem.empty()) {
            errors.Add(file, field,
                       "cannot be placed on the empty board (" + f.Name + "): " + problem);
            return;
        }
        // The board is marked only after the whole figure has passed, so its own cells can't be
        // mistaken for those of an earlier figure.
        for (Int2 cell : cells) occupied[size_t(cell.x)][size_t(cell.y)] = true;
    }
}

void CheckCurve(const Curve& curve, const std::string& name, const std::string& file,
                DataErrors& errors) {
    if (curve.Empty()) return;  // reported as missing by the reader
    // Exact comparison works here because 0 and 1 have exact float values; a last key at 0.999 is
    // refused. Just the two end keys are examined, not the ones between.
    if (curve.Keys().front().Time != 0.0f || curve.Keys().back().Time != 1.0f)
        errors.Add(file, name,
                   "must run over the normalized time 0 to 1 (first key at 0, last at 1)");
}

}  // namespace

// Expects a record already filled by ReadGameConfiguration. Nothing is returned and nothing is
// thrown here for a bad value: the caller learns the outcome from what was added to `errors`.
void ValidateGameConfiguration(const GameConfiguration& c, const std::string& file,
                               DataErrors& errors) {
    if (c.DrawingAreaHeight < 1) errors.Add(file, "DrawingAreaHeight", "must be at least 1");
    if (c.DangerZoneHeight < 0) errors.Add(file, "DangerZoneHeight", "must not be negative");
    if (c.Figures.empty()) errors.Add(file, "Figures", "must not be empty");

    // The largest extent among the figures measured below, later compared with the board's width
    // and with the rows above the danger zone. It stays 0 when no figure could be measured, and
    // those comparisons then add no fault on a valid grid.
    int widest = 0;
    bool figuresSound = true;  // the checks below that move figures need sound cells
    for (size_t i = 0; i < c.Figures.size(); ++i) {
        const FigureDefinition& f = c.Figures[i];
        const std::string field = "Figures[" + std::to_string(i) + "]";
        if (f.Points.empty()) {
            errors.Add(file, field + ".Points", "must not be empty");
            figuresSound = false;
            continue;
        }
        bool reachable = true;
        // `reachable` also limits the report to the first distant cell of a figure.
        for (Int2 p : f.Points)
            if (reachable && !WithinReach(p)) {
                errors.Add(file, field + ".Points",
                           "cell " + ToString(p) + " lies more than " +
                               std::to_string(kMaxGridSide) + " cells from (0, 0)");
                reachable = false;
            }
        // Skips the rest for this figure, because Extent could overflow on distant coordinates.
        if (!reachable) {
            figuresSound = false;
            continue;
        }
        // A repeated cell is a fault but leaves figuresSound true, since matching and placing give
        // the same result when a cell occurs twice.
        std::set<std::pair<int, int>> seen;
        for (Int2 p : f.Points)
            if (!seen.insert({p.x, p.y}).second)
                errors.Add(file, field + ".Points", "cell " + ToString(p) + " is listed twice");
        // Recognition needs this cell as the anchor: the difference of a drawn cell with itself is
        // (0, 0). The tutorial check also relies on it when it tests Offset as a cell of the
        // figure.
        if (!seen.count({0, 0})) {
            errors.Add(file, field + ".Points", "must contain (0, 0)");
            figuresSound = false;
        }
        widest = std::max(widest, Extent(f));
    }

    // Sizes are compared in 64 bits: a band of any int height cannot overflow.
    const bool bandsSound = c.DrawingAreaHeight >= 1 && c.DangerZoneHeight >= 0;
    bool gridSound = false;
    if (c.GridSize.x < 1 || c.GridSize.y < 1) {
        errors.Add(file, "GridSize", "must be at least 1 by 1");
    } else if (c.GridSize.x > kMaxGridSide || c.GridSize.y > kMaxGridSide) {
        errors.Add(file, "GridSize",
                   "must be at most " + std::to_string(kMaxGridSide) + " by " +
                       std::to_string(kMaxGridSide));
    } else {
        gridSound = true;
        // Rows left once both bands are taken off: a height of 20 with bands of 4 and 2 leaves 14.
        const int64_t above =
            int64_t(c.GridSize.y) - c.DrawingAreaHeight - int64_t(c.DangerZoneHeight);
        // The two height checks are alternatives, so a board no taller than its drawing area gets
        // one fault, not a second about the negative number of rows left.
        if (c.GridSize.y <= c.DrawingAreaHeight)
            errors.Add(file, "GridSize",
                       "height must be above DrawingAreaHeight (" +
                           std::to_string(c.DrawingAreaHeight) + ")");
        else if (bandsSound && above < widest)
            errors.Add(file, "GridSize",
                       "height leaves " + std::to_string(above) +
                           " rows above the danger zone; the figures need " +
                           std::to_string(widest));
        // Stands apart from the height checks, so a board that is both too low and too narrow
        // reports both.
        if (c.GridSize.x < widest)
            errors.Add(file, "GridSize",
                       "width must be at least the widest figure (" + std::to_string(widest) + ")");
    }

    // Every four-cell drawing the player can make must be recognised.
    if (!c.Figures.empty() && figuresSound) {
        const auto matrices = Transformations::BuildOrder();
        for (const auto& drawing : AllFourCellDrawings()) {
            // Each drawing without a match adds its own fault, so leaving out the L shape can give
            // eight, one for each way it can lie.
            if (RecognizeFigure(c.Figures, matrices, drawing) >= 0) continue;
            std::string cells;
            for (Int2 p : drawing) cells += (cells.empty() ? "" : " ") + ToString(p);
            errors.Add(file, "Figures", "no figure recognises the drawing " + cells);
        }
    }

    if (c.TutorialMode != TutorialMode::Never) {
        if (c.TutorialAllowedDrawPoints.empty())
            errors.Add(file, "TutorialAllowedDrawPoints",
                       "must not be empty when the tutorial can run");
        for (size_t i = 0; i < c.TutorialAllowedDrawPoints.size(); ++i) {
            Int2 p = c.TutorialAllowedDrawPoints[i];
            // The drawing area is the full width of the board by the rows from 0 to
            // DrawingAreaHeight - 1.
            if (p.x < 0 || p.x >= c.GridSize.x || p.y < 0 || p.y >= c.DrawingAreaHeight)
                errors.Add(file, "TutorialAllowedDrawPoints[" + std::to_string(i) + "]",
                           "cell " + ToString(p) + " lies outside the drawing area");
        }
    }
    // Runs only on a sound grid and sound figures, since the replay allocates by grid size and
    // indexes with figure cells. With either one unsound, the faults already added stand alone.
    if (c.TutorialMode != TutorialMode::Never && gridSound && figuresSound)
        CheckTutorialPlacement(c, file, errors);

    // Every stage of a turn ends within kMaxStageSeconds: a turn that never ends is no game.
    auto positive = [&](float v, const char* name) {
        // Written as a negation so that NaN is refused too: it compares false with 0, where v <= 0
        // would let it through.
        if (!(v > 0))
            errors.Add(file, name, "must be greater than 0");
        else if (v > kMaxStageSeconds)
            errors.Add(file, name,
                       "must be at most " + std::to_string(int(kMaxStageSeconds)) + " seconds");
    };
    positive(c.DescentDuration, "DescentDuration");
    positive(c.AscentDuration, "AscentDuration");
    positive(c.CollisionDuration, "CollisionDuration");
    positive(c.SpawnDuration, "SpawnDuration");
    positive(c.SpringDistance, "SpringDistance");
    // Zero is allowed here, unlike for the stages above.
    if (c.CubeDespawnDuration < 0) errors.Add(file, "CubeDespawnDuration", "must not be negative");
    // The negated range refuses NaN along with values outside it; both ends, 0 and 5, are allowed.
    if (!(c.LossMarkDuration >= 0 && c.LossMarkDuration <= 5))
        errors.Add(file, "LossMarkDuration", "must be from 0 to 5 seconds");
    if (c.CubeDespawnDuration > kMaxStageSeconds)
        errors.Add(file, "CubeDespawnDuration",
                   "must be at most " + std::to_string(int(kMaxStageSeconds)) + " seconds");
    if (c.Figures.size() > kMaxFigures)
        errors.Add(file, "Figures",
                   "holds " + std::to_string(c.Figures.size()) + " figures; at most " +
                       std::to_string(kMaxFigures));
    CheckCurve(c.DesentOffsetCurve, "DesentOffsetCurve", file, errors);
    CheckCurve(c.AscentOffsetCurve, "AscentOffsetCurve", file, errors);
    CheckCurve(c.CollisionCurve, "CollisionCurve", file, errors);
    CheckCurve(c.CompressionCurve, "CompressionCurve", file, errors);
    CheckCurve(c.SpawnOffsetCurve, "SpawnOffsetCurve", file, errors);
    // x is the minimum and y the maximum: [0.5, 2] passes, [2, 0.5] doesn't. An equal pair gives a
    // fixed mass.
    if (!(c.DebrisMassRange.x > 0) || c.DebrisMassRange.y < c.DebrisMassRange.x)
        errors.Add(file, "DebrisMassRange", "must be [min, max] with 0 < min <= max");
    // Drag may start at 0, whereas mass must be above it.
    if (c.DebrisDragRange.x < 0 || c.DebrisDragRange.y < c.DebrisDragRange.x)
        errors.Add(file, "DebrisDragRange", "must be [min, max] with 0 <= min <= max");
}

}  // namespace upshot
