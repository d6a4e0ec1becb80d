// The sound data: the shipped file loads, and every broken rule is one line naming the field.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/AudioData.h"
#include "app/SceneData.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"
#include "support/DataOverlay.h"

namespace upshot::test {
namespace {

using nlohmann::json;

// Returns the shipped file as a value of its own, so a case can erase or change fields without
// touching what the next case starts from.
json ShippedAudio() {
    return ShippedJson(kAudioFile);
}

// Lays `audio` over the shipped file, checks the data and returns its fault lines without their
// file prefix. The extra 2 skips the ": " after the file's name, so "...: Sounds.Impact: missing"
// becomes "Sounds.Impact: missing". This counts on every line naming the sound file; a fault in
// another data file would be cut at the wrong place.
std::vector<std::string> FaultsWith(const json& audio) {
    std::vector<std::string> faults = DataOverlay().Write(kAudioFile, audio).Faults();
    // The file's name in the lines is the overlay's; keep what follows it.
    for (std::string& f : faults) f = f.substr(f.find(kAudioFile) + std::strlen(kAudioFile) + 2);
    return faults;
}

// Walks the sounds by index and casts each one back to `GameSound`, so the enumerators have to run
// from 0 to `kGameSoundCount` - 1 without gaps.
TEST(AudioDataTest, TheShippedSoundsLoadWithEveryGameSound) {
    const SceneData data = LoadSceneData(DataSource::Shipped());
    for (size_t i = 0; i < kGameSoundCount; ++i) {
        SCOPED_TRACE(GameSoundName(GameSound(i)));
        EXPECT_FALSE(data.Audio.Sounds[i].Sound.Tones.empty());
        EXPECT_GT(data.Audio.Sounds[i].Gain, 0.0f);
    }
    EXPECT_FALSE(data.Audio.Music.Chords.empty());
}

TEST(AudioDataTest, TheShippedSoundsKeepTheirRanks) {
    // What matters stands out: a mission won, a combo and a loss are clearly louder than any
    // sound of an ordinary turn, and the loss is clearly above the music; the warning's
    // pulses and the panels' taps stay below the turn. Loudness as heard, not peaks.
    const SceneData data = LoadSceneData(DataSource::Shipped());
    const GameAudioData& a = data.Audio;
    const int rate = a.Mixer.SampleRate;
    // Renders the sound at the mixer's own rate and measures it with its own gain times the
    // effects gain, so changing either gain in the data can break the ranks below.
    auto loudness = [&](GameSound s) {
        const GameSoundData& g = a.Sounds[size_t(s)];
        return MomentaryLoudnessOfMono(Synth::RenderSound(g.Sound, rate).Samples, rate,
                                       g.Gain * a.Mixer.EffectsGain);
    };
    // The ranks cover only the sounds listed here and in `soft`, and the three loud ones named in
    // the loop below. A new sound is not compared until it is added to one of them.
    const GameSound turn[] = {GameSound::CellAdded,        GameSound::CellRefused,
                              GameSound::DrawingCancelled, GameSound::TooShort,
                              GameSound::FigureShot,       GameSound::Impact,
                              GameSound::RowBurst};
    const GameSound soft[] = {GameSound::WarningPulse, GameSound::ButtonTap, GameSound::SwitchOn,
                              GameSound::SwitchOff};
    // Each start value lies at the far end of the expected range, so the first sound measured
    // replaces both. This holds while every loudness is between -120 and 0.
    double loudestTurn = -120, quietestTurn = 0;
    for (GameSound s : turn) {
        loudestTurn = std::max(loudestTurn, loudness(s));
        quietestTurn = std::min(quietestTurn, loudness(s));
    }
    // The music is scaled by `MusicGain`, not by the effects gain, so the two mixer gains can
    // drift apart and break the loss's margin of 6 over it.
    const double music =
        MomentaryLoudnessOfMono(Synth::RenderMusic(a.Music, rate).Samples, rate, a.Mixer.MusicGain);
    for (GameSound s : {GameSound::MissionWon, GameSound::Combo, GameSound::Lost})
        EXPECT_GE(loudness(s), loudestTurn + 6) << GameSoundName(s);
    EXPECT_GE(loudness(GameSound::Lost), music + 6);
    for (GameSound s : soft) EXPECT_LT(loudness(s), quietestTurn) << GameSoundName(s);
}

// Each case breaks one rule in a fresh copy, and the whole list of faults is compared. An edit
// that trips a second rule therefore fails, even when the expected line is among the faults.
TEST(AudioDataTest, EveryBrokenRuleIsOneLineNamingTheField) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"a sound missing", [](json& a) { a["Sounds"].erase("Impact"); }, "Sounds.Impact: missing"},
        {"an unknown sound", [](json& a) { a["Sounds"]["Boom"] = a["Sounds"]["Impact"]; },
         "Sounds.Boom: unknown field"},
        {"an unknown waveform",
         [](json& a) { a["Sounds"]["Impact"]["Tones"][0]["Wave"] = "organ"; },
         "Sounds.Impact.Tones[0].Wave: unknown waveform \"organ\" (sine, triangle, square, saw or "
         "noise)"},
        {"no tones", [](json& a) { a["Sounds"]["Combo"]["Tones"] = json::array(); },
         "Sounds.Combo.Tones: must hold at least one tone"},
        {"a pitch out of hearing",
         [](json& a) {
             // The shipped tone gives its pitch as a note. That is removed first, so the frequency
             // of 5 is the only pitch left to check.
             a["Sounds"]["CellAdded"]["Tones"][0].erase("Note");
             a["Sounds"]["CellAdded"]["Tones"][0]["Frequency"] = 5;
         },
         "Sounds.CellAdded.Tones[0].Frequency: must be between 20 and 20000 Hz"},
        {"a tone without a pitch", [](json& a) { a["Sounds"]["Lost"]["Tones"][0].erase("Note"); },
         "Sounds.Lost.Tones[0].Frequency: missing (or give Note)"},
        {"a gain above full", [](json& a) { a["Sounds"]["Warning"]["Gain"] = 1.5; },
         "Sounds.Warning.Gain: must be between 0 and 1"},
        {"no voices", [](json& a) { a["Mixer"]["MaxVoices"] = 0; },
         "Mixer.MaxVoices: must be between 1 and 64"},
        {"a chord of nothing", [](json& a) { a["Music"]["Chords"][1] = json::array(); },
         "Music.Chords[1]: must be a list of MIDI notes between 12 and 120"},
        {"an endless loop",
         [](json& a) {
             // At tempo 20 a beat lasts 3 s, so 16 beats make 48 s a chord. The 192 s in the
             // expected line is four such chords, so it changes with the number of chords shipped.
             a["Music"]["Tempo"] = 20;
             a["Music"]["BeatsPerChord"] = 16;
         },
         "Music.Chords: the loop lasts 192 s; at most 60 s"},
        {"a jitter that changes the sound",
         [](json& a) { a["Sounds"]["Impact"]["PitchJitter"] = 5; },
         "Sounds.Impact.PitchJitter: must be between 0 and 2"},
        {"a start late enough to miss its frame",
         [](json& a) { a["Sounds"]["Impact"]["DelayJitter"] = 0.1; },
         "Sounds.Impact.DelayJitter: must be between 0 and 0.015"},
        {"a warning that pulses like a buzz", [](json& a) { a["WarningPulseSeconds"] = 0.05; },
         "WarningPulseSeconds: must be 0 (no pulse) or between 0.25 and 10 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json audio = ShippedAudio();
        c.edit(audio);
        EXPECT_EQ(FaultsWith(audio), std::vector<std::string>{c.expected});
    }
}

}  // namespace
}  // namespace upshot::test
