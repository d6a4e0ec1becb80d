#include "effects/GameAudio.h"

#include <cmath>
#include <iterator>
#include <map>

#include "framework/settings/PlayerSettings.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/audio/Haptics.h"
#include "platform/audio/SynthJob.h"
#include "ui/GameMenuController.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

constexpr const char* kSoundNames[] = {
#define UPSHOT_SOUND_NAME(name) #name,
    UPSHOT_GAME_SOUNDS(UPSHOT_SOUND_NAME)
#undef UPSHOT_SOUND_NAME
};
static_assert(std::size(kSoundNames) == kGameSoundCount);

// Tags of our handlers on the game's events (the owner is the behaviour).
enum Tag {
    kShotTag = 1,
    kImpactTag,
    kRowTag,
    kComboTag,
    kCellAddedTag,
    kCellRefusedTag,
    kRefusedInputTag,
    kPopupTag,
    kMenuTag
};

/// A synthesis the mixer's owner may run a piece at a time (a page, in its idle time).
SoundPieces InPieces(SynthJob job) {
    return [job = std::move(job)](long work, SoundBuffer& out) mutable {
        if (!job.Step(work)) return false;
        out = job.Take();
        return true;
    };
}

/// How long the music stays down for a popup whose clip length is unknown.
constexpr float kDefaultPopupSeconds = 2.0f;

}  // namespace

const char* GameSoundName(GameSound sound) {
    const size_t i = size_t(sound);
    return i < kGameSoundCount ? kSoundNames[i] : "?";
}

GameSoundBank GameSoundBank::Load(Mixer& mixer, const GameAudioData& data) {
    GameSoundBank bank;
    bank.Output = &mixer;
    for (size_t i = 0; i < kGameSoundCount; ++i) {
        const GameSoundData& s = data.Sounds[i];
        // Synthesis waits for the mixer's owner to ask for it (a window renders the sounds
        // beside its first frame, a capture at once).
        const int rate = mixer.SampleRate();
        bank.Ids[i] = mixer.AddSoundInPieces(InPieces(SynthJob::Sound(s.Sound, rate)), s.Options);
        bank.Gains[i] = s.Gain;
        bank.PitchSteps[i] = s.PitchStep;
        bank.PitchJitters[i] = s.PitchJitter;
        bank.GainJitters[i] = s.GainJitter;
        bank.DelayJitters[i] = s.DelayJitter;
    }
    mixer.SetMusicInPieces(InPieces(SynthJob::Music(data.Music, mixer.SampleRate())));
    bank.FigureShotVibration = data.FigureShotVibration;
    bank.RowBurstVibration = data.RowBurstVibration;
    bank.WarningPulseSeconds = data.WarningPulseSeconds;
    return bank;
}

void GameAudio::Play(GameSound sound, int step, float pan) {
    const size_t i = size_t(sound);
    // A rebuilt game was heard when it was played.
    if (!Sounds.Output || i >= kGameSoundCount || GameManager::Rebuilding()) return;
    // Three draws a play, always, from the cosmetic stream: a sound never touches the rules.
    const float pitchJitter = EffectsRandom::Range(-1.0f, 1.0f);
    const float gainJitter = EffectsRandom::Range(-1.0f, 1.0f);
    const float delayJitter = EffectsRandom::Value();
    const float semitones =
        Sounds.PitchSteps[i] * float(step) + Sounds.PitchJitters[i] * pitchJitter;
    const float pitch = std::pow(2.0f, semitones / 12.0f);
    const float gain =
        Sounds.Gains[i] * std::pow(10.0f, Sounds.GainJitters[i] * gainJitter / 20.0f);
    Sounds.Output->Play(Sounds.Ids[i], std::min(gain, 1.0f), pitch, pan,
                        Sounds.DelayJitters[i] * delayJitter);
}

void GameAudio::Vibrate(const VibrationData& vibration) {
    if (vibration.Milliseconds > 0 && PlayerSettings::Instance().Vibration() &&
        !GameManager::Rebuilding())
        Haptics::Vibrate(vibration.Strength, vibration.Milliseconds);
}

float GameAudio::PanOf(Int2 cell) const {
    if (_gridWidth <= 1) return 0;
    const float half = float(_gridWidth - 1) * 0.5f;
    return 0.4f * (float(cell.x) - half) / half;
}

void GameAudio::Awake() {
    UiController* ui = Ui.Get();
    if (!ui) return;
    _ui = Ui;
    ui->PopupShownEvent.Add(this, kPopupTag, [this](PopupKind popup) { OnPopupShown(popup); });
}

void GameAudio::OnPopupShown(PopupKind popup) {
    switch (popup) {
        case PopupKind::Mission:
            if (!_quietNextMissionPopup) Play(GameSound::MissionPopup);
            _quietNextMissionPopup = false;
            break;
        case PopupKind::Win:
        case PopupKind::Tutorial:
            Play(GameSound::MissionWon);
            break;
        case PopupKind::Fail:
            Play(GameSound::Lost);
            _quietNextMissionPopup = true;
            break;
    }
    const UiController* ui = _ui.Get();
    const auto& clips = ui ? ui->AnimationClipLengths() : std::map<std::string, float>{};
    const auto it = clips.find(PopupStateName(popup));
    const float seconds = it != clips.end() ? it->second : kDefaultPopupSeconds;
    _popupUntil = GetGameObject().GetEngine().Time().GameTime + double(seconds);
}

void GameAudio::Start() {
    Subscribe();
    FollowState();
}

void GameAudio::Update() {
    FollowState();
}

void GameAudio::OnDestroy() {
    Unsubscribe();
    // The mixer outlives the scene (a restart makes a new one): what this scene's pause and
    // popups did to it ends with the scene, or the next game would start without music.
    if (Mixer* mixer = Sounds.Output) {
        if (_timeStopped) mixer->SetPaused(false);
        if (_popupShowing) mixer->SetDucked(false);
    }
}

void GameAudio::Subscribe() {
    GameManager* gm = GameManager::Instance();
    if (!gm || _subscribed) return;
    _subscribed = true;
    _game = Handle<GameManager>(gm);
    _gridWidth = gm->Configuration ? gm->Configuration->GridSize.x : 1;
    gm->FigureShotEvent.Add(this, kShotTag, [this]() {
        Play(GameSound::FigureShot);
        Vibrate(Sounds.FigureShotVibration);
    });
    gm->FigureImpactEvent.Add(this, kImpactTag, [this]() { Play(GameSound::Impact); });
    gm->RowBurstEvent.Add(this, kRowTag, [this](int /*row*/, int nth) {
        Play(GameSound::RowBurst, nth - 1);
        Vibrate(Sounds.RowBurstVibration);
    });
    gm->OnComboEvent.Add(this, kComboTag, [this](int rows) { Play(GameSound::Combo, rows - 2); });
    if (DrawingController* dc = gm->GetDrawingController()) {
        _drawing = Handle<DrawingController>(dc);
        dc->CellAddedEvent.Add(this, kCellAddedTag, [this](Int2 cell, int count) {
            Play(GameSound::CellAdded, count - 1, PanOf(cell));
        });
        dc->CellRefusedEvent.Add(this, kCellRefusedTag, [this](Int2 cell) {
            Play(GameSound::CellRefused, 0, PanOf(cell));
        });
        dc->InputRefused.Add(this, kRefusedInputTag,
                             [this](RefusedInput why, const std::vector<Int2>& cells) {
                                 if (cells.empty()) return;
                                 if (why == RefusedInput::Cancelled)
                                     Play(GameSound::DrawingCancelled);
                                 else if (why == RefusedInput::ShortDrawing)
                                     Play(GameSound::TooShort);
                             });
    }
    Engine& engine = GetGameObject().GetEngine();
    if (auto* menus = engine.FindComponent<GameMenuController>([](auto&) { return true; })) {
        _menus = Handle<GameMenuController>(menus);
        menus->ControlUsedEvent.Add(this, kMenuTag, [this](MenuControl control) {
            switch (control) {
                case MenuControl::Button:
                    Play(GameSound::ButtonTap);
                    break;
                case MenuControl::SwitchOn:
                    Play(GameSound::SwitchOn);
                    break;
                case MenuControl::SwitchOff:
                    Play(GameSound::SwitchOff);
                    break;
            }
        });
    }
}

void GameAudio::Unsubscribe() {
    if (UiController* ui = _ui.Get()) ui->PopupShownEvent.Remove(this, kPopupTag);
    _ui = Handle<UiController>();
    if (!_subscribed) return;
    _subscribed = false;
    // Whatever is already gone took its handler lists with it.
    if (GameManager* gm = _game.Get()) {
        gm->FigureShotEvent.Remove(this, kShotTag);
        gm->FigureImpactEvent.Remove(this, kImpactTag);
        gm->RowBurstEvent.Remove(this, kRowTag);
        gm->OnComboEvent.Remove(this, kComboTag);
    }
    if (DrawingController* dc = _drawing.Get()) {
        dc->CellAddedEvent.Remove(this, kCellAddedTag);
        dc->CellRefusedEvent.Remove(this, kCellRefusedTag);
        dc->InputRefused.Remove(this, kRefusedInputTag);
    }
    if (GameMenuController* menus = _menus.Get()) menus->ControlUsedEvent.Remove(this, kMenuTag);
    _menus = Handle<GameMenuController>();
}

void GameAudio::FollowState() {
    Mixer* mixer = Sounds.Output;
    if (!mixer) return;
    // The switches are read every frame rather than heard through PlayerSettings::Changed: the
    // settings object is replaced when the save folder changes, and a handler left on a
    // replaced one would never be called (nor safely removed). The mixer hears only changes.
    const PlayerSettings& settings = PlayerSettings::Instance();
    mixer->SetMusicOn(settings.Music());
    mixer->SetEffectsOn(settings.SoundEffects());

    const TimeState& time = GetGameObject().GetEngine().Time();
    // Game time standing still is a pause: the music fades out and keeps its place. Only a
    // change is passed on, so the app may pause the mixer itself for reasons of its own.
    const bool stopped = time.TimeScale <= 0;
    if (stopped != _timeStopped) mixer->SetPaused(stopped);
    _timeStopped = stopped;
    const bool popup = time.GameTime < _popupUntil;
    if (popup != _popupShowing) mixer->SetDucked(popup);
    _popupShowing = popup;

    if (const GameManager* gm = _game.Get()) {
        // The warning sounds once as it appears, then pulses softly while it lasts; the
        // pulses follow game time, so a pause holds them.
        const bool warning = gm->WarningActive();
        const double now = time.GameTime;
        if (warning && !_warningShown) {
            Play(GameSound::Warning);
            _nextPulse = now + double(Sounds.WarningPulseSeconds);
        } else if (warning && Sounds.WarningPulseSeconds > 0 && now >= _nextPulse) {
            Play(GameSound::WarningPulse);
            _nextPulse = now + double(Sounds.WarningPulseSeconds);
        }
        _warningShown = warning;
    }
}

}  // namespace upshot
