#include "platform/ScreenLayout.h"

#include <algorithm>

namespace upshot {

namespace {

/// The reference canvas the user interface is authored on.
constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;

ScreenLayout FixedLayout(Vec2 size) {
    ScreenLayout l;
    l.Size = Vec2(std::max(size.x, 0.0f), std::max(size.y, 0.0f));
    const ScreenRect whole{{0, 0}, l.Size};
    l.Safe = l.Board = l.Top = l.Bottom = l.Panels = whole;
    l.UiScale = std::max(0.0f, std::min(l.Size.x / kReferenceWidth, l.Size.y / kReferenceHeight));
    return l;
}

/// The largest cell (pixels per world unit) at which a board of `world` units fits `room`.
float CellFor(Vec2 room, Vec2 world) {
    return std::max(0.0f, std::min(room.x / world.x, room.y / world.y));
}

}  // namespace

ScreenLayout ScreenLayout::Compute(const ScreenMetrics& screen, const ScreenLayoutNeeds& needs) {
    if (!screen.Known() || !needs.HasBoard()) return FixedLayout(screen.Size);
    ScreenLayout l;
    l.Size = screen.Size;
    const float perPoint = std::max(screen.PixelsPerPoint, 0.01f);
    // Insets larger than the screen leave an empty safe area at its middle, never a negative one.
    const float left = std::clamp(screen.InsetLeft, 0.0f, l.Size.x);
    const float right = std::clamp(screen.InsetRight, 0.0f, l.Size.x - left);
    const float bottom = std::clamp(screen.InsetBottom, 0.0f, l.Size.y);
    const float top = std::clamp(screen.InsetTop, 0.0f, l.Size.y - bottom);
    l.Safe = {{left, bottom}, {l.Size.x - right, l.Size.y - top}};
    const Vec2 safe = l.Safe.Size();

    // The interface fills the width of a phone held upright and fits a panel's height, but
    // stops growing on a big screen, where it would only take room from the board.
    l.UiScale = std::max(0.0f, std::min({safe.x / kReferenceWidth, safe.y / needs.PanelHeight,
                                         needs.MaxPointsPerReference * perPoint}));
    const float s = l.UiScale;
    const float margin = needs.Margin * s;
    const Vec2 world = needs.BoardMax - needs.BoardMin;

    const float topStrip = needs.TopStrip * s, bottomStrip = needs.BottomStrip * s;
    const float stackedCell =
        CellFor({safe.x - 2 * margin, safe.y - topStrip - bottomStrip - 2 * margin}, world);
    const float column = needs.SideColumn * s;
    const float besideCell = CellFor({safe.x - column - 2 * margin, safe.y - 2 * margin}, world);

    // Stacked unless the column gives clearly bigger cells: on a tie the board stays centred.
    if (besideCell > stackedCell * 1.02f) {
        l.Kind = Arrangement::Beside;
        const Vec2 board = world * besideCell;
        // Centred on the screen when the column fits to its left, else right after the column.
        const float centred = l.Safe.Center().x - board.x * 0.5f;
        const float x = std::max(centred, l.Safe.Min.x + column + margin);
        const float y = l.Safe.Center().y - board.y * 0.5f;
        l.Board = {{x, y}, {x + board.x, y + board.y}};
        l.Top = l.Bottom = {l.Safe.Min, {x - margin, l.Safe.Max.y}};
        l.CellPoints = besideCell / perPoint;
        l.Panels = l.Safe;
        // A panel centred on the screen would reach over the column's edge, where the pause
        // button is; it moves right of the column if it fits there, else it stays centred. The
        // panels laid out across the screen are wider: they are taken where they fit there.
        const float from = l.Top.Max.x + margin;
        const auto fits = [&](float width) { return from + width * s <= l.Safe.Max.x; };
        l.PanelsAcross = needs.AcrossPanelWidth > 0 && fits(needs.AcrossPanelWidth);
        const float width =
            l.PanelsAcross ? std::max(needs.AcrossPanelWidth, needs.PanelWidth) : needs.PanelWidth;
        const float half = width * s * 0.5f;
        if (fits(width)) {
            const float centre = std::clamp(l.Board.Center().x, from + half, l.Safe.Max.x - half);
            const float reach = std::min(centre - l.Safe.Min.x, l.Safe.Max.x - centre);
            l.Panels = {{centre - reach, l.Safe.Min.y}, {centre + reach, l.Safe.Max.y}};
        }
    } else {
        l.Kind = Arrangement::Stacked;
        const Vec2 board = world * stackedCell;
        // The strips, the board and their margins as one block in the middle of the safe area.
        const float spare = std::max(0.0f, safe.y - topStrip - bottomStrip - 2 * margin - board.y);
        const float y = l.Safe.Min.y + spare * 0.5f + bottomStrip + margin;
        const float x = l.Safe.Center().x - board.x * 0.5f;
        l.Board = {{x, y}, {x + board.x, y + board.y}};
        l.Top = {{l.Safe.Min.x, l.Board.Max.y + margin}, l.Safe.Max};
        l.Bottom = {l.Safe.Min, {l.Safe.Max.x, l.Board.Min.y - margin}};
        l.CellPoints = stackedCell / perPoint;
        l.Panels = l.Safe;
    }
    l.AskToTurn = screen.Handheld && l.CellPoints < needs.MinCellPoints;
    l.MinTextPixels = needs.MinTextPoints * perPoint;
    l.MinTouchPixels = needs.MinTouchPoints * perPoint;
    return l;
}

}  // namespace upshot
