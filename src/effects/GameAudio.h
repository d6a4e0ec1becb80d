#pragma once
/// The game's sounds, music and vibration: a behaviour that listens to the game (the drawing,
/// the shot, the rows bursting, combos, popups, the warning) and plays the sounds rendered at
/// start, ducks the music under popups and fades it out while the game time stands still, and
/// follows the player's music, sound-effect and vibration switches. The mixer only mixes; what
/// sounds when is decided here.

#include <array>
#include <string>

#include "platform/GameObject.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"

namespace upshot {

class DrawingController;
class GameManager;
class UiController;

/// The game's sounds, in the order of their names in the sound data.
enum class GameSound {
    CellAdded,
    CellRefused,
    DrawingCancelled,
    FigureShot,
    Impact,
    RowBurst,
    Combo,
    MissionPopup,
    MissionWon,
    Lost,
    Warning,
    Count
};
constexpr size_t kGameSoundCount = size_t(GameSound::Count);

/// The data name of a sound ("RowBurst").
const char* GameSoundName(GameSound sound);

/// One sound of the designer data.
struct GameSoundData {
    SoundDef Sound;
    SoundOptions Options;
    float Gain = 1;       ///< level of each play, 0 to 1
    float PitchStep = 0;  ///< semitones up for each further cell of a drawing / row of a turn
};

/// One vibration: strength 0 to 1 for a number of milliseconds; 0 ms for none.
struct VibrationData {
    float Strength = 0.5f;
    int Milliseconds = 30;
};

/// The sound data (assets/audio/sounds.json).
struct GameAudioData {
    MixerDef Mixer;
    std::array<GameSoundData, kGameSoundCount> Sounds;
    MusicDef Music;
    VibrationData FigureShotVibration{0.4f, 25};
    VibrationData RowBurstVibration{0.7f, 45};
};

/// The sounds rendered into a mixer, with what each play needs.
struct GameSoundBank {
    Mixer* Output = nullptr;
    std::array<SoundId, kGameSoundCount> Ids{};
    std::array<float, kGameSoundCount> Gains{};
    std::array<float, kGameSoundCount> PitchSteps{};
    VibrationData FigureShotVibration;
    VibrationData RowBurstVibration;

    /// Registers every sound and the music loop of `data` with `mixer`, to be rendered when the
    /// mixer's owner asks (Mixer::RenderPending, Mixer::RenderPendingInBackground).
    static GameSoundBank Load(Mixer& mixer, const GameAudioData& data);
};

class GameAudio final : public Cloneable<GameAudio, Behaviour> {
public:
    GameSoundBank Sounds;
    /// The popups to follow. They are heard from this behaviour's creation on, so it is made
    /// before the game manager, whose creation shows the first mission's popup.
    Handle<UiController> Ui;

    /// Plays a sound: `step` further pitch steps up, at `pan` (-1 left to 1 right).
    void Play(GameSound sound, int step = 0, float pan = 0) const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void Unsubscribe();
    /// Applies the player's switches and the game's state (paused, popup showing) to the mixer.
    void FollowState();
    /// A column's place from left (-1) to right (1), gently.
    float PanOf(Int2 cell) const;
    static void Vibrate(const VibrationData& vibration);

    Handle<GameManager> _game;
    Handle<DrawingController> _drawing;
    Handle<UiController> _ui;  ///< the one subscribed to
    bool _subscribed = false;
    bool _warningShown = false;
    bool _timeStopped = false, _popupShowing = false;
    double _popupUntil = -1;  ///< game time until which the music stays ducked
    int _gridWidth = 1;
};

}  // namespace upshot
