#pragma once
/// The designer data of the game scene, loaded and checked as a whole: materials, the game's
/// settings record, the scene items (camera, cube template, fractured cube, highlight, warning,
/// popup, tutorial overlay and hand, win particles), the animation controllers and the sound data.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/GameAudio.h"
#include "game/GameConfiguration.h"
#include "platform/Animator.h"
#include "platform/DataReader.h"
#include "platform/ParticleSystem.h"

namespace upshot {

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
    Color Background{0.1f, 0.1f, 0.12f, 1};
};

struct SceneData {
    MaterialLibrary Materials;
    std::shared_ptr<GameConfiguration> Configuration;
    CameraData Camera;
    CubeData Cube;
    std::vector<FracturePiece> FracturedCube;
    std::string CubeDrawingMaterial;
    float DrawingCancellationZoneHeight = 1.0f;
    SpriteData ColumnHighlight;
    SpriteData Warning;
    std::string WarningController;
    SpriteData TutorialOverlay;
    SpriteData TutorialHand;
    std::string TutorialHandController;
    std::string PopupController;
    Color PopupLabelColor{1, 1, 1, 1};
    float PopupLabelSize = 72;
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
    ParticleSettings WinParticles;
    Vec3 WinParticlesPosition{0, 0, 0};
    std::map<std::string, std::shared_ptr<AnimatorController>> Animators;
    /// The sounds, the music and the vibrations (assets/audio/sounds.json).
    GameAudioData Audio;
};

/// Loads and checks every file; throws DataError listing every fault (nothing half-loaded).
SceneData LoadSceneData(const DataSource& source);

/// Checks the data and returns the fault lines (empty when sound).
std::vector<std::string> CheckSceneData(const DataSource& source);

}  // namespace upshot
