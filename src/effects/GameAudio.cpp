#include "effects/GameAudio.h"

#include <cmath>

#include "framework/settings/PlayerSettings.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/Engine.h"
#include "platform/audio/Haptics.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

constexpr const char* kSoundNames[kGameSoundCount] = {
    "CellAdded", "CellRefused",  "DrawingCancelled", "FigureShot", "Impact", "RowBurst",
    "Combo",     "MissionPopup", "MissionWon",       "Lost",       "Warning"};

// Tags of our handlers on the game's events (the owner is the behaviour).
enum Tag {
    kShotTag = 1,
    kImpactTag,
    kRowTag,
    kComboTag,
    kCellAddedTag,
    kCellRefusedTag,
    kCancelledTag,
    kPopupTag
};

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
        bank.Ids[i] = mixer.AddSoundLater(
            [sound = s.Sound, rate] { return Synth::RenderSound(sound, rate); }, s.Options);
        bank.Gains[i] = s.Gain;
        bank.PitchSteps[i] = s.PitchStep;
    }
    mixer.SetMusicLater([music = data.Music, rate = mixer.SampleRate()] {
        return Synth::RenderMusic(music, rate);
    });
    bank.FigureShotVibration = data.FigureShotVibration;
    bank.RowBurstVibration = data.RowBurstVibration;
    return bank;
}

void GameAudio::Play(GameSound sound, int step, float pan) const {
    const size_t i = size_t(sound);
    if (!Sounds.Output || i >= kGameSoundCount) return;
    const float pitch = std::pow(2.0f, Sounds.PitchSteps[i] * float(step) / 12.0f);
    Sounds.Output->Play(Sounds.Ids[i], Sounds.Gains[i], pitch, pan);
}

void GameAudio::Vibrate(const VibrationData& vibration) {
    if (vibration.Milliseconds > 0 && PlayerSettings::Instance().Vibration())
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
    ui->PopupShownEvent.Add(this, kPopupTag, [this, ui](const std::string& state) {
        if (state == "MissionPopup")
            Play(GameSound::MissionPopup);
        else if (state == "WinPopup" || state == "TutorialPopup")
            Play(GameSound::MissionWon);
        else if (state == "FailPopup")
            Play(GameSound::Lost);
        const auto& clips = ui->AnimationClipLengths();
        const auto it = clips.find(state);
        const float seconds = it != clips.end() ? it->second : kDefaultPopupSeconds;
        _popupUntil = GetGameObject().GetEngine().Time().GameTime + double(seconds);
    });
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
        dc->DrawingCancelledEvent.Add(this, kCancelledTag,
                                      [this]() { Play(GameSound::DrawingCancelled); });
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
        dc->DrawingCancelledEvent.Remove(this, kCancelledTag);
    }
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
        const bool warning = gm->WarningActive();
        if (warning && !_warningShown) Play(GameSound::Warning);
        _warningShown = warning;
    }
}

}  // namespace upshot
