#pragma once
/// The designer data of the game scene, loaded and checked as a whole: materials, the game's
/// settings record, the scene items (camera, cube template, fractured cube, highlight, warning,
/// popup, tutorial overlay and hand, win particles), the animation controllers and the sound data.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "effects/CubeController.h"
#include "effects/GameAudio.h"
#include "effects/ReducedMotion.h"
#include "game/GameConfiguration.h"
#include "platform/Animator.h"
#include "platform/DataReader.h"
#include "platform/ParticleSystem.h"
#include "platform/SpriteArt.h"
#include "ui/GameHints.h"

namespace upshot {

// Bounds of the scene's designer data within which the game plays at its pace: a bigger value
// is a fault of the data check and of the load (docs/data-format.md lists each).
constexpr float kMaxParticleSeconds = 5;   ///< WinParticles.Duration and .Lifetime
constexpr float kMaxParticleRate = 500;    ///< WinParticles.Rate, particles a second
constexpr int kMaxParticleBurst = 500;     ///< WinParticles.Burst, particles at once
constexpr float kMaxParticleSpeed = 100;   ///< WinParticles.Speed, units a second
constexpr float kMaxParticleSize = 10;     ///< WinParticles.Size, units
constexpr size_t kMaxFracturePieces = 32;  ///< FracturedCube.Pieces: rigid bodies per cube
constexpr float kMaxDebrisStep = 0.1f;     ///< FracturedCube.LongestStep, seconds
/// Entries of a list the interface draws or cycles through (HUD and panel elements, tutorial
/// steps, particle colours).
constexpr size_t kMaxListEntries = 64;

/// Where designer files come from: the shipped folder, optionally overlaid by a folder whose
/// files replace the shipped ones with the same relative path, and field overrides of the
/// game's settings record.
struct DataSource {
    std::string shippedDir;
    std::string overlayDir;
    /// FIELD=VALUE pairs applied to the game's settings record (assets/scenes/game.json).
    std::vector<std::pair<std::string, std::string>> settingsOverrides;

    /// The path of a designer file, relative to the asset folder ("scenes/game.json").
    std::string Resolve(const std::string& relative) const;
    /// The name used in fault lines ("assets/scenes/game.json", or the overlay's path).
    std::string DisplayName(const std::string& relative) const;

    /// The shipped data, found the way the game finds it without `--assets`
    /// (AssetsLocation::Find): from UPSHOT_ASSETS or beside the running program. shippedDir
    /// is "" when there is none.
    static DataSource Shipped();
};

struct CubeData {
    Vec3 MeshScale{0.94f, 0.94f, 0.94f};
    Curve FadeInCurve;
    Curve FadeOutCurve;
    float Duration = 0.25f;
    float RandomVariation = 0.1f;
    bool DestroyAfterFadeOut = true;
    float SpringDamping = 26, SpringMass = 1, SpringStiffness = 169;
    float ExplosionForce = 1, ExplosionRadius = 1, ExplosionUpwardsModifier = 1;
    ::upshot::ReducedMotion ReducedMotion;
};

struct FracturePiece {
    Vec3 Position{0, 0, 0};
    Vec3 Size{0.5f, 0.5f, 0.5f};
};

/// A flat sprite placed in the scene.
struct SpriteData {
    std::string Sprite;
    Color Tint{1, 1, 1, 1};
    Vec3 Position{0, 0, 0};
    Vec3 EulerAngles{0, 0, 0};
    Vec2 Size{1, 1};
    int SortingOrder = 0;
};

struct CameraData {
    Vec3 Position{0, 0, -10};
    Vec3 EulerAngles{0, 0, 0};
    float FieldOfView = 40;
    float NearClip = 0.1f, FarClip = 100;  ///< distances along the view, world units
    Color Background{0.1f, 0.1f, 0.12f, 1};
    /// The world rectangle (in the plane z = FrameZ) shown whole on every screen shape: the
    /// board with its frame. Empty (the default): the camera keeps its own fixed view.
    Vec2 FrameMin{0, 0}, FrameMax{0, 0};
    float FrameZ = 0;
    /// The smallest board cell, in points, that a phone held sideways may show before it asks to
    /// be turned upright.
    float MinCellPoints = 28;
};

/// One element of a panel or of the heads-up display: a label, a button, a switch bound to a
/// player setting, or a label whose text the game fills (`Value`).
struct UiElementData {
    std::string Kind;    ///< Label, Button, Switch or Value
    std::string Text;    ///< a label's text, a button's or switch's caption
    std::string Action;  ///< Button: Resume, Restart, Settings, Quit, Back, Continue, Pause
    std::string
        Setting;  ///< Switch: Music, SoundEffects, Vibration, ColourBlindSymbols, ReducedMotion
    std::string Value;         ///< Value: Mission, Progress, Tutorial, Stats, Summary
    bool DesktopOnly = false;  ///< left out where the app cannot quit itself (the browser)
    /// true: only while a replay is watched (the viewer's controls); false: only in the
    /// player's own games; none: always.
    std::optional<bool> Watching;
    Vec2 Anchor{0.5f, 0.5f};
    Vec2 Position{0, 0};
    Vec2 Size{600, 100};
    float FontSize = 48;
    Color TextColor{1, 1, 1, 1};
    Color Tint{0.29f, 0.36f, 0.62f, 1};  ///< a button's or switch's face
    /// The element's place where the HUD stands in a column beside the board (a wide or
    /// landscape screen) instead of strips above and below it; none: Position and Size there
    /// too.
    std::optional<Vec2> BesidePosition, BesideSize;
};

/// A panel of the app around the board (pause, settings, end-of-game summary).
struct PanelData {
    std::string Name;  ///< a panel name: Pause, Settings, GameoverLose, ...
    bool Popup = true;
    bool Pop = false;  ///< hides at once instead of fading
    Vec2 Size{900, 1200};
    /// The frame's size where the HUD stands beside the board (a panel laid out across a short
    /// landscape screen); none: Size there too.
    std::optional<Vec2> BesideSize;
    Color Dim{0, 0, 0, 0.55f};  ///< the veil over the board behind the panel
    std::vector<UiElementData> Elements;
};

/// How a switch lays out its caption and its ON/OFF knob, the same for every switch (reference
/// pixels): the caption on the left, the knob at the right end.
struct SwitchLayoutData {
    float KnobWidth = 180;
    float KnobHeight = 0.66f;  ///< of the switch's height
    /// Between the switch's left end and its caption, the caption and the knob, the knob and the
    /// right end.
    float Padding = 20;
    float StateTextScale = 0.8f;  ///< the knob's ON/OFF to the caption's font size
};

/// The heads-up display and the panels.
struct MenuData {
    SwitchLayoutData Switch;
    std::vector<UiElementData> Hud;
    std::vector<std::string> TutorialSteps;  ///< the HUD's words for each tutorial drawing
    Color TutorialCellColor{1, 0.85f, 0.3f, 0.35f};
    float TutorialCellSize = 0.92f;  ///< each light's width and height, in cells
    /// What a phone held sideways shows when its board would be too small to play.
    std::string TurnPromptText = "Turn your phone upright to play";
    Color TurnPromptVeil{0.06f, 0.07f, 0.11f, 0.96f};
    Vec2 TurnPromptBox{1600, 400};  ///< the box its text is laid out in, reference pixels
    float TurnPromptFontSize = 72;
    /// How far the veils reach, in reference canvases (1080 x 1920) centred on the canvas: past
    /// the canvas, so the bars of a screen of another shape are covered too.
    float TurnPromptVeilReach = 4;
    float PanelDimReach = 3;
    std::vector<PanelData> Panels;
    /// What each first-time hint says, by GameHint; and how long one stays, in seconds.
    std::array<std::string, kGameHintCount> Hints;
    float HintSeconds = 5;
    /// What the HUD says for a few seconds when the saved game in progress comes back at start,
    /// and for how many seconds.
    std::string ResumedNotice = "Game resumed";
    float ResumedNoticeSeconds = 3;
    /// The page a shared link leads to, where the page cannot say its own address (the
    /// desktop); the page uses the address it was opened at.
    std::string ShareAddress = "https://upshot.example/";
};

struct SceneData {
    MaterialLibrary Materials;
    std::shared_ptr<GameConfiguration> Configuration;
    CameraData Camera;
    CubeData Cube;
    std::vector<FracturePiece> FracturedCube;
    DebrisCollisions FracturedCubeCollisions =
        DebrisCollisions::All;  ///< FracturedCube.PieceCollisions
    /// FracturedCube.LongestStep: the longest physics step of a late frame (0: every fixed
    /// step by itself); see PhysicsWorld::SetLongestStep.
    float FracturedCubeLongestStep = 0;
    std::string CubeDrawingMaterial;
    float DrawingCancellationZoneHeight = 1.0f;
    float DrawingCancellationTolerance = 0.0f;  ///< rows of the strip a finger may drift into
    SpriteData ColumnHighlight;
    SpriteData Warning;
    std::string WarningController;
    /// The glow over the warning, a child of it (its position relative to it), shown with it;
    /// its controller's state "Pulse" plays, or "Steady" with reduced motion.
    SpriteData WarningPulse;
    std::string WarningPulseController;
    SpriteData TutorialOverlay;
    SpriteData TutorialHand;
    std::string TutorialHandController;
    std::string PopupController;
    Color PopupLabelColor{1, 1, 1, 1};
    float PopupLabelSize = 72;
    std::string PopupTutorialText;
    std::string PopupOutOfTurnsText = "<b>OUT OF TURNS</b>";
    /// A hand that follows the pointer for screen recordings, shown and hidden with a key.
    struct RecordingHandData {
        bool Enabled = false;
        std::string Key = "H";
        std::string Sprite = "hand";
        Color Tint{1, 1, 1, 1};
        Vec2 Size{150, 150};
        Vec2 Offset{0, 0};
    } RecordingHand;
    std::vector<SpriteData> Backgrounds;  ///< flat bands behind the board, drawn first
    /// How refused input shows: cell flashes and the lit cancellation strip.
    struct FeedbackData {
        std::string FlashSprite = "cell-flash";
        Vec2 FlashSize{0.9f, 0.9f};
        int FlashSortingOrder = -8;
        Color RefusedColor{1, 0.3f, 0.35f, 0.6f};
        Color BusyColor{1, 1, 1, 0.3f};
        float FlashDuration = 0.3f;
        std::string StripBand = "cancel-strip";  ///< the Backgrounds sprite that lights up
        Color StripLitColor{0.55f, 0.17f, 0.24f, 1};
        std::string StripText = "cancel";
        Color StripTextColor{1, 1, 1, 1};
        float StripTextSize = 56;
        std::string ShortDrawingText = "4 connected cells";  ///< why a short drawing is refused
        std::string TutorialCellText = "only the lit cells";
        Color ReasonTextColor{1, 1, 1, 1};
        float ReasonTextSize = 56;
        float ReasonDuration = 1.6f;
        Color GhostColor{1, 1, 1, 0.35f};              ///< where a recognised drawing will land
        Color GhostLosingColor{1, 0.3f, 0.35f, 0.7f};  ///< a landing that loses the game
    } Feedback;
    ParticleSettings WinParticles;
    Vec3 WinParticlesPosition{0, 0, 0};
    std::map<std::string, std::shared_ptr<AnimatorController>> Animators;
    MenuData Menus;
    /// The looks of the sprites (assets/scenes/sprites.json), the engine's built-ins first; null
    /// when the file could not be read.
    std::shared_ptr<const SpriteArtTable> Sprites;
    /// The sounds, the music and the vibrations (assets/audio/sounds.json).
    GameAudioData Audio;
    /// A hash (16 hex digits) of the designer data a game's outcome depends on: the settings
    /// record with its overrides, the scene and the rules. A replay names it.
    std::string RulesHash;
};

/// Loads and checks every file; throws DataError listing every fault (nothing half-loaded).
SceneData LoadSceneData(const DataSource& source);

/// Checks the data and returns the fault lines (empty when sound).
std::vector<std::string> CheckSceneData(const DataSource& source);

}  // namespace upshot
