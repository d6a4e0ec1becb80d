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
#include "ui/UiController.h"

namespace upshot {

class DrawingController;
class GameMenuController;
class GameManager;

/// The game's sounds, each named once: the enum, the data names and the count follow this list.
/// Its order is the order of the sounds in the sound data's documentation.
#define UPSHOT_GAME_SOUNDS(X)                                                            \
    X(CellAdded)        /* a cell joins the drawing */                                   \
    X(CellRefused)      /* the pointer is over a cell the drawing cannot take */         \
    X(DrawingCancelled) /* the drawing went into the cancellation strip */               \
    X(TooShort)         /* released with fewer than four cells */                        \
    X(FigureShot)       /* the recognised figure flies */                                \
    X(Impact)           /* it lands */                                                   \
    X(RowBurst)         /* a row bursts (pitched up for each further row of the turn) */ \
    X(Combo)            /* two or three rows in one turn */                              \
    X(MissionPopup)     /* a new mission is shown */                                     \
    X(MissionWon)       /* a mission (or the tutorial) is completed */                   \
    X(Lost)             /* the game is lost */                                           \
    X(Warning)          /* a block enters the danger zone */                             \
    X(WarningPulse)     /* repeated softly while the warning lasts */                    \
    X(ButtonTap)        /* a panel button */                                             \
    X(SwitchOn)         /* a settings switch turned on */                                \
    X(SwitchOff)        /* and off */

enum class GameSound {
#define UPSHOT_SOUND_ENUM(name) name,
    UPSHOT_GAME_SOUNDS(UPSHOT_SOUND_ENUM)
#undef UPSHOT_SOUND_ENUM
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
    /// Each play varies by up to this much, so a turn never repeats the same samples: pitch in
    /// semitones either way, level in dB either way, and a start up to DelayJitter seconds late.
    float PitchJitter = 0;
    float GainJitter = 0;
    float DelayJitter = 0;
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
    /// Seconds between the warning's soft pulses while it lasts; 0 for none.
    float WarningPulseSeconds = 1.6f;
};

/// The sounds rendered into a mixer, with what each play needs.
struct GameSoundBank {
    Mixer* Output = nullptr;
    std::array<SoundId, kGameSoundCount> Ids{};
    std::array<float, kGameSoundCount> Gains{};
    std::array<float, kGameSoundCount> PitchSteps{};
    std::array<float, kGameSoundCount> PitchJitters{}, GainJitters{}, DelayJitters{};
    VibrationData FigureShotVibration;
    VibrationData RowBurstVibration;
    float WarningPulseSeconds = 0;

    /// Registers every sound and the music loop of `data` with `mixer`, to be rendered when the
    /// mixer's owner asks (Mixer::RenderPending, Mixer::RenderPendingInBackground, or a piece
    /// at a time with Mixer::RenderPendingPiece).
    static GameSoundBank Load(Mixer& mixer, const GameAudioData& data);
};

class GameAudio final : public Cloneable<GameAudio, Behaviour> {
public:
    GameSoundBank Sounds;
    /// The popups to follow. They are heard from this behaviour's creation on, so it is made
    /// before the game manager, whose creation shows the first mission's popup.
    Handle<UiController> Ui;

    /// Plays a sound: `step` further pitch steps up, at `pan` (-1 left to 1 right), varied by
    /// the sound's jitter.
    void Play(GameSound sound, int step = 0, float pan = 0);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void OnPopupShown(PopupKind popup);
    void Unsubscribe();
    /// Applies the player's switches and the game's state (paused, popup showing) to the mixer.
    void FollowState();
    /// A column's place from left (-1) to right (1), gently.
    float PanOf(Int2 cell) const;
    static void Vibrate(const VibrationData& vibration);

    Handle<GameManager> _game;
    Handle<DrawingController> _drawing;
    Handle<UiController> _ui;  ///< the one subscribed to
    Handle<GameMenuController> _menus;
    bool _subscribed = false;
    bool _warningShown = false;
    double _nextPulse = 0;  ///< game time of the warning's next soft pulse
    /// Set by the lose popup: the mission popup that follows it plays over the game's summary,
    /// so it stays silent.
    bool _quietNextMissionPopup = false;
    bool _timeStopped = false, _popupShowing = false;
    double _popupUntil = -1;  ///< game time until which the music stays ducked
    int _gridWidth = 1;
};

}  // namespace upshot
