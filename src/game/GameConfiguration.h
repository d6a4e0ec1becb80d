#pragma once
/// The designer-authored settings record of one game: board size, row bands, figure shapes,
/// tutorial data, animation durations and curves, debris and spring tuning. Read-only while the
/// scene lives; every part of the game reaches it through the game manager.

#include <string>
#include <vector>

#include "platform/Curve.h"
#include "platform/Math.h"
#include "platform/Rendering.h"

namespace upshot {

/// When the tutorial runs.
enum class TutorialMode : int { Never = 0, Always = 1, Once = 2 };

const char* ToString(TutorialMode mode);

/// One figure shape.
struct FigureDefinition {
    std::string Name;          ///< used in diagnostics only
    MaterialRef Material;      ///< given to the figure's cubes
    std::vector<Int2> Points;  ///< the cells in the figure's own coordinates
};

/// One tutorial placement.
struct PredefinedFigure {
    int FigureDefIndex = 0;  ///< index into GameConfiguration::Figures
    Int2 Offset{0, 0};       ///< the anchor cell
    int MatrixIndex = 0;     ///< index into the transformation table in build order
};

/// Points the game's events are worth (designer data, `scenes/rules.json`).
struct ScoreRules {
    int Row = 10;           ///< each row cleared
    int ComboOfTwo = 20;    ///< a turn that clears two rows (on top of the rows' points)
    int ComboOfThree = 50;  ///< a turn that clears three rows or more
    int Mission = 100;      ///< each mission completed
    int TurnSurvived = 1;   ///< each turn that ends without a loss
};

/// The daily board's rules (designer data, `scenes/rules.json`).
struct DailyRules {
    int Turns = 30;            ///< the turns of a daily game
    bool LossEndsGame = true;  ///< whether the first loss ends a daily game
};

/// How long a mission lasts (designer data, `scenes/rules.json`).
struct MissionRules {
    /// Turns a mission has before it gives way to the next one, not done; 0: no limit, a
    /// mission lasts until it is done.
    int TurnLimit = 0;
};

struct GameRules {
    ScoreRules Score;
    DailyRules Daily;
    MissionRules Missions;
};

struct GameConfiguration {
    Int2 GridSize{0, 0};
    int DrawingAreaHeight = 4;
    int DangerZoneHeight = 2;
    std::vector<FigureDefinition> Figures;
    ::upshot::TutorialMode TutorialMode = ::upshot::TutorialMode::Never;
    std::vector<Int2> TutorialAllowedDrawPoints;
    std::vector<PredefinedFigure> TutorialFigures;
    float CubeDespawnDuration = 0.125f;
    float DescentDuration = 0.5f;
    Curve DesentOffsetCurve;
    float AscentDuration = 0.5f;
    Curve AscentOffsetCurve;
    float CollisionDuration = 1.0f;
    Curve CollisionCurve;
    Curve CompressionCurve;
    float SpawnDuration = 0.5f;
    Curve SpawnOffsetCurve;
    float SpawnHeight = 4.0f;
    Vec2 DebrisMassRange{0, 0};
    Vec2 DebrisDragRange{0, 0};
    float SpringStrength = 100.0f;
    float SpringDistance = 6.0f;
    /// Seconds the block that lost a game stays marked before the board is wiped; 0 wipes at
    /// once.
    float LossMarkDuration = 0.0f;
    /// The score and the daily board (from their own file, not the settings record).
    GameRules Rules;
};

}  // namespace upshot
