#pragma once
/// Where the board and the user interface go on a screen of any shape: the board keeps its
/// proportions and grows until the width or the height binds, the HUD takes the strips above and
/// below it (or a column beside it on a wide screen), everything inside the part of the screen
/// the system leaves free (notches, rounded corners, home bars). The picture itself reaches every
/// edge. A screen without metrics keeps the fixed portrait framing that headless runs use.

#include "platform/Math.h"

namespace upshot {

/// A rectangle of the view in pixels, origin at the bottom left.
struct ScreenRect {
    Vec2 Min{0, 0};
    Vec2 Max{0, 0};

    Vec2 Size() const { return Max - Min; }
    Vec2 Center() const { return (Min + Max) * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= Min.x && p.y >= Min.y && p.x <= Max.x && p.y <= Max.y;
    }
    bool operator==(const ScreenRect&) const = default;
};

/// What the window or the page knows of the screen it draws on.
struct ScreenMetrics {
    /// The view in pixels; an empty size means no metrics: the fixed portrait framing.
    Vec2 Size{0, 0};
    /// Pixels per CSS pixel in a page, per screen coordinate in a window.
    float PixelsPerPoint = 1;
    /// Pixels along each edge that the system covers or rounds off (the safe-area insets).
    float InsetTop = 0, InsetRight = 0, InsetBottom = 0, InsetLeft = 0;
    /// A phone or a tablet: a screen the player can turn, where a too small board asks for it.
    bool Handheld = false;

    bool Known() const { return Size.x > 0 && Size.y > 0; }
    bool operator==(const ScreenMetrics&) const = default;
};

/// What the scene needs room for (designer data).
struct ScreenLayoutNeeds {
    /// The world rectangle, in the board's plane at `BoardZ`, that is shown whole: the board with
    /// its frame. Empty: nothing is framed and the camera keeps its own view.
    Vec2 BoardMin{0, 0}, BoardMax{0, 0};
    float BoardZ = 0;
    /// Reference pixels the HUD needs above and below the board when they are stacked, and the
    /// width of its column when it stands beside the board.
    float TopStrip = 0, BottomStrip = 0, SideColumn = 0;
    /// Reference pixels kept free between the board and the HUD or the screen's edge.
    float Margin = 16;
    /// The height in reference pixels a panel needs: the user interface's scale fits it.
    float PanelHeight = 1400;
    /// The widest panel in reference pixels: beside the HUD's column it is placed clear of it.
    float PanelWidth = 900;
    /// The widest panel laid out across a landscape screen (wider and lower than its own
    /// shape), which panels take beside the HUD's column where there is room for it; 0: none.
    float AcrossPanelWidth = 0;
    /// The user interface grows with the screen up to this many points per reference pixel.
    float MaxPointsPerReference = 0.5f;
    /// A handheld screen whose board cells would be smaller than this many points asks to be
    /// turned.
    float MinCellPoints = 28;
    /// The smallest text and touch target in points wherever the screen is known.
    float MinTextPoints = 13, MinTouchPoints = 44;

    /// Where the board's pictures end left and right (world x): the boxes (the cubes, the
    /// pieces a burst throws) are drawn no further out, where that is inside the board's
    /// rectangle. Equal: the board's rectangle's sides.
    float BoxLeft = 0, BoxRight = 0;

    bool HasBoard() const { return BoardMax.x > BoardMin.x && BoardMax.y > BoardMin.y; }
    bool operator==(const ScreenLayoutNeeds&) const = default;
};

struct ScreenLayout {
    enum class Arrangement {
        Fixed,    ///< no metrics: the camera's own framing, the canvas fitted to the view
        Stacked,  ///< HUD strips above and below the board
        Beside,   ///< the HUD in a column to the left of the board
    };

    Arrangement Kind = Arrangement::Fixed;
    Vec2 Size{0, 0};    ///< the whole view, pixels
    ScreenRect Safe;    ///< the view less the insets
    ScreenRect Board;   ///< where the needs' board rectangle is shown
    ScreenRect Top;     ///< the HUD's upper region: the strip above the board, or the column
    ScreenRect Bottom;  ///< the HUD's lower region: the strip below the board, or the column
    /// Where panels are centred: the safe area, or, with the HUD's column beside the board, a
    /// part of it clear of the column (as near the board's middle as a panel of the needs' width
    /// can stand there), so an open panel covers none of the HUD.
    ScreenRect Panels;
    /// Beside the HUD's column there is room for the panels laid out across the screen
    /// (AcrossPanelWidth): they take that shape.
    bool PanelsAcross = false;
    float UiScale = 0;     ///< pixels per reference pixel of the user interface
    float CellPoints = 0;  ///< the size of one board cell (world unit) in points
    float MinTextPixels = 0, MinTouchPixels = 0;
    /// A handheld screen on which no arrangement keeps the cells readable: the player is asked
    /// to turn it.
    bool AskToTurn = false;

    bool Adaptive() const { return Kind != Arrangement::Fixed; }

    /// The layout of a screen for what a scene needs. Without metrics or without a board the
    /// result is Fixed, whose regions are the whole view.
    static ScreenLayout Compute(const ScreenMetrics& screen, const ScreenLayoutNeeds& needs);
};

}  // namespace upshot
