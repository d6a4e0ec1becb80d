/*
 * Turns the audio part of the designer data into a GameAudioData and checks each value against a
 * fixed range. ReadAudioData walks the sections and hands each to its own reader; sounds and music
 * voices share ReadTone. A fault goes to the DataReader's error list and reading mostly carries
 * on, so one pass can report several. Faulty values may stay in the output, so the error list, not
 * the output, tells whether the data can be used.
 */
#include "app/AudioData.h"

#include <cmath>

namespace upshot {

namespace {

/// The longest sound effect and the longest music loop, in seconds.
constexpr float kMaxSoundSeconds = 4.0f;
constexpr double kMaxLoopSeconds = 60.0;
/// Tones of one sound, notes of one chord and steps of the arpeggio: what a synthesis at start
/// (a few milliseconds a sound) can render.
constexpr size_t kMaxTonesPerSound = 16;
constexpr size_t kMaxChordNotes = 8;
constexpr size_t kMaxArpeggioSteps = 64;

/// Reads an optional number and checks that it lies in [lo, hi].
void Ranged(const DataReader& r, const std::string& key, float& out, float lo, float hi,
            bool required = false) {
    if (!r.Read(key, out, required)) return;
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too. A refused value has already been stored in `out`.
    if (!(out >= lo && out <= hi)) {
        char text[96];
        std::snprintf(text, sizeof text, "must be between %g and %g", double(lo), double(hi));
        r.Fail(key, text);
    }
}

void RangedInt(const DataReader& r, const std::string& key, int& out, int lo, int hi,
               bool required = false) {
    if (!r.Read(key, out, required)) return;
    if (out < lo || out > hi)
        r.Fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
}

/// "Frequency" in Hz or "Note" as a MIDI number: one number, or [start, end] for a sweep.
void ReadPitch(const DataReader& t, ToneDef& tone, bool required) {
    // Exactly one of the two keys may be given. The tone is written only at the very end, so after
    // any fault here it keeps the pitch it came with.
    const bool hasFrequency = t.Has("Frequency"), hasNote = t.Has("Note");
    if (hasFrequency && hasNote) {
        t.Fail("Note", "give either Frequency or Note, not both");
        return;
    }
    if (!hasFrequency && !hasNote) {
        if (required) t.Fail("Frequency", "missing (or give Note)");
        return;
    }
    const std::string key = hasFrequency ? "Frequency" : "Note";
    const nlohmann::json& j = t.Node()[key];
    float a = 0, b = 0;
    bool ok = false;
    if (DataReader::ToFloat(j, a)) {
        // A single number is a sweep that starts and ends at the same pitch.
        b = a;
        ok = true;
    } else if (j.is_array() && j.size() == 2 && DataReader::ToFloat(j[0], a) &&
               DataReader::ToFloat(j[1], b)) {
        ok = true;
    }
    if (!ok) {
        t.Fail(key, "must be a number or [start, end]");
        return;
    }
    if (hasNote) {
        // Notes are checked as note numbers, before the conversion, because the tone stores only
        // frequencies. [60, 72] passes here and becomes a sweep between the two matching
        // frequencies; [60, 130] is refused.
        if (!(a >= 12 && a <= 120 && b >= 12 && b <= 120)) {
            t.Fail(key, "must be MIDI notes between 12 and 120");
            return;
        }
        a = Synth::NoteFrequency(a);
        b = Synth::NoteFrequency(b);
    } else if (!(a >= 20 && a <= 20000 && b >= 20 && b <= 20000)) {
        t.Fail(key, "must be between 20 and 20000 Hz");
        return;
    }
    tone.FrequencyStart = a;
    tone.FrequencyEnd = b;
}

/// One tone; `voice` is a music voice, whose length and pitch the music sets.
void ReadTone(const DataReader& t, ToneDef& tone, bool voice) {
    std::vector<std::string> known = {"Wave",    "Gain",    "Attack",  "Decay",      "Sustain",
                                      "Release", "LowPass", "Vibrato", "VibratoRate"};
    // The list of known keys depends on the use: Delay, Frequency and Note are reported as unknown
    // on a music voice, while Duration is allowed on both.
    if (!voice)
        known.insert(known.end(), {"Delay", "Duration", "Frequency", "Note"});
    else
        known.push_back("Duration");
    t.RejectUnknown(known);
    std::string wave;
    // The waveform has to be read before the pitch, since it decides below whether a pitch is
    // required: noise may go without one.
    if (t.Read("Wave", wave) && !WaveformFromName(wave, tone.Wave))
        t.Fail("Wave",
               "unknown waveform \"" + Shorten(wave) + "\" (sine, triangle, square, saw or noise)");
    if (!voice) {
        Ranged(t, "Delay", tone.Delay, 0, kMaxSoundSeconds);
        Ranged(t, "Duration", tone.Duration, 0.001f, kMaxSoundSeconds, true);
        ReadPitch(t, tone, tone.Wave != Waveform::Noise);
    } else {
        // Only the arpeggio's notes have a length of their own; the pad and bass hold chords.
        Ranged(t, "Duration", tone.Duration, 0.001f, kMaxSoundSeconds);
    }
    Ranged(t, "Gain", tone.Gain, 0, 1);
    Ranged(t, "Attack", tone.Attack, 0, kMaxSoundSeconds);
    Ranged(t, "Decay", tone.Decay, 0, kMaxSoundSeconds);
    Ranged(t, "Sustain", tone.Sustain, 0, 1);
    Ranged(t, "Release", tone.Release, 0, kMaxSoundSeconds);
    // Ranged does not fit here, because 0 is allowed but the values between 0 and 20 are not: 0
    // and 800 pass, 5 is refused.
    if (t.Read("LowPass", tone.LowPass, false) &&
        !(tone.LowPass == 0 || (tone.LowPass >= 20 && tone.LowPass <= 20000)))
        t.Fail("LowPass", "must be 0 (none) or between 20 and 20000 Hz");
    Ranged(t, "Vibrato", tone.Vibrato, 0, 12);
    Ranged(t, "VibratoRate", tone.VibratoRate, 0, 40);
}

void ReadSound(const DataReader& s, GameSoundData& out) {
    s.RejectUnknown({"Gain", "Cooldown", "MaxInstances", "PitchStep", "PitchJitter", "GainJitter",
                     "DelayJitter", "Peak", "Tones"});
    Ranged(s, "Gain", out.Gain, 0, 1);
    Ranged(s, "Cooldown", out.Options.Cooldown, 0, 2);
    // At least one instance, so a limit cannot silence the sound altogether.
    RangedInt(s, "MaxInstances", out.Options.MaxInstances, 1, 16);
    Ranged(s, "PitchStep", out.PitchStep, -12, 12);
    // Variations small enough that the sound stays itself and lands in its frame.
    Ranged(s, "PitchJitter", out.PitchJitter, 0, 2);
    Ranged(s, "GainJitter", out.GainJitter, 0, 6);
    Ranged(s, "DelayJitter", out.DelayJitter, 0, 0.015f);
    Ranged(s, "Peak", out.Sound.Peak, 0.01f, 1);
    std::vector<DataReader> tones;
    if (!s.Array("Tones", tones)) return;
    if (tones.empty()) s.Fail("Tones", "must hold at least one tone");
    if (!s.CheckCount("Tones", tones.size(), kMaxTonesPerSound)) return;
    // Cleared only once the list is known to be present and within the limit; until then the tones
    // already in `out` stay.
    out.Sound.Tones.clear();
    for (const DataReader& t : tones) {
        ToneDef tone;
        if (t.IsObject())
            ReadTone(t, tone, false);
        else
            t.Fail("", "must be an object");
        // Each part may be up to 4 s on its own, so the sum needs its own check: a delay of 1.5, a
        // duration of 2 and a release of 1 end at 4.5 s and are refused, while exactly 4 s passes.
        if (tone.Delay + tone.Duration + tone.Release > kMaxSoundSeconds)
            t.Fail("", "ends after " + std::to_string(int(kMaxSoundSeconds)) + " s");
        // A tone is added even after a fault, which keeps positions in the output equal to those
        // in the file.
        out.Sound.Tones.push_back(tone);
    }
}

void ReadMixer(const DataReader& m, MixerDef& out) {
    m.RejectUnknown({"SampleRate", "MaxVoices", "EffectsGain", "MusicGain", "DuckedMusic",
                     "DuckSeconds", "PauseFadeSeconds", "SwitchFadeSeconds", "LimiterThreshold",
                     "LimiterReleaseSeconds"});
    RangedInt(m, "SampleRate", out.SampleRate, 8000, 96000);
    RangedInt(m, "MaxVoices", out.MaxVoices, 1, 64);
    Ranged(m, "EffectsGain", out.EffectsGain, 0, 1);
    Ranged(m, "MusicGain", out.MusicGain, 0, 1);
    Ranged(m, "DuckedMusic", out.DuckedMusic, 0, 1);
    Ranged(m, "DuckSeconds", out.DuckSeconds, 0, 10);
    Ranged(m, "PauseFadeSeconds", out.PauseFadeSeconds, 0, 10);
    // This fade and the limiter's release must last at least a millisecond, unlike the duck and
    // pause fades, which may be 0.
    Ranged(m, "SwitchFadeSeconds", out.SwitchFadeSeconds, 0.001f, 2);
    Ranged(m, "LimiterThreshold", out.LimiterThreshold, 0.1f, 1);
    Ranged(m, "LimiterReleaseSeconds", out.LimiterReleaseSeconds, 0.001f, 5);
}

void ReadMusic(const DataReader& m, MusicDef& out) {
    m.RejectUnknown({"Tempo", "BeatsPerChord", "Chords", "Pad", "Bass", "Arpeggio",
                     "ArpeggioStepsPerBeat", "ArpeggioPattern", "ArpeggioOctave", "EchoSeconds",
                     "EchoFeedback", "Peak"});
    Ranged(m, "Tempo", out.Tempo, 20, 240, true);
    RangedInt(m, "BeatsPerChord", out.BeatsPerChord, 1, 16, true);
    RangedInt(m, "ArpeggioStepsPerBeat", out.ArpeggioStepsPerBeat, 1, 8);
    RangedInt(m, "ArpeggioOctave", out.ArpeggioOctave, -24, 36);
    Ranged(m, "EchoSeconds", out.EchoSeconds, 0, 2);
    // The cap below 1 makes each repeat of the echo quieter than the one before, so the echo dies
    // away.
    Ranged(m, "EchoFeedback", out.EchoFeedback, 0, 0.9f);
    Ranged(m, "Peak", out.Peak, 0.01f, 1);
    if (m.Has("Chords")) {
        const nlohmann::json& chords = m.Node()["Chords"];
        if (!chords.is_array() || chords.empty()) {
            m.Fail("Chords", "must be a list of chords, each a list of MIDI notes");
        } else {
            // The file's chords replace those already in `out`; a value that is not a list, or an
            // empty one, leaves them alone.
            out.Chords.clear();
            for (size_t c = 0; c < chords.size(); ++c) {
                std::vector<int> chord;
                const std::string field = "Chords[" + std::to_string(c) + "]";
                bool ok = chords[c].is_array() && !chords[c].empty();
                if (ok && !m.CheckCount(field, chords[c].size(), kMaxChordNotes)) {
                    // The chord is refused but an empty one still takes its place, so the number
                    // of chords, and with it the loop length worked out below, stays true to the
                    // file.
                    out.Chords.push_back(chord);
                    continue;
                }
                if (ok)
                    for (const auto& n : chords[c]) {
                        int note = 0;
                        // Once `ok` is false it stays false and the remaining notes are not parsed
                        // but added as 0. The chord is then reported once, not once per bad note.
                        ok = ok && DataReader::ToInt(n, note) && note >= 12 && note <= 120;
                        chord.push_back(note);
                    }
                if (!ok) m.Fail(field, "must be a list of MIDI notes between 12 and 120");
                out.Chords.push_back(chord);
            }
        }
    } else {
        m.Fail("Chords", "missing");
    }
    if (m.Has("ArpeggioPattern")) {
        const nlohmann::json& pattern = m.Node()["ArpeggioPattern"];
        // Cleared before the checks, so a refused pattern does not leave the old one behind. An
        // empty list is accepted.
        out.ArpeggioPattern.clear();
        bool ok = pattern.is_array();
        // Too long a pattern ends the reading of the music here, before the loop length and the
        // three voices are looked at.
        if (ok && !m.CheckCount("ArpeggioPattern", pattern.size(), kMaxArpeggioSteps)) return;
        if (ok)
            for (const auto& n : pattern) {
                int index = 0;
                // The index is not compared with the chords: up to 15 is accepted although a chord
                // holds at most 8 notes.
                ok = ok && DataReader::ToInt(n, index) && index >= 0 && index < 16;
                out.ArpeggioPattern.push_back(index);
            }
        if (!ok) m.Fail("ArpeggioPattern", "must be a list of chord-note indices (0 to 15)");
    }
    // Seconds per beat, times beats per chord, times chords. Tempo 20 with 16 beats and 2 chords
    // gives 3 * 16 * 2 = 96 s, over the limit; tempo 120 with 4 beats and 8 chords gives 16 s. A
    // refused tempo is still in `out`, so the max keeps a 0 from dividing.
    const double loop =
        60.0 / std::max(1.0f, out.Tempo) * out.BeatsPerChord * double(out.Chords.size());
    if (loop > kMaxLoopSeconds)
        m.Fail("Chords", "the loop lasts " + std::to_string(int(loop)) + " s; at most " +
                             std::to_string(int(kMaxLoopSeconds)) + " s");
    for (auto [key, tone] : {std::pair<const char*, ToneDef*>{"Pad", &out.Pad},
                             {"Bass", &out.Bass},
                             {"Arpeggio", &out.Arpeggio}}) {
        // Each voice starts from a fresh reader, which Child points at the voice's own node.
        DataReader t(m.Node(), m.File(), "", m.Errors());
        if (m.Child(key, t)) ReadTone(t, *tone, true);
    }
}

void ReadVibration(const DataReader& v, VibrationData& out) {
    v.RejectUnknown({"Strength", "Milliseconds"});
    // Both values are required once the section is given, but either may be 0.
    Ranged(v, "Strength", out.Strength, 0, 1, true);
    RangedInt(v, "Milliseconds", out.Milliseconds, 0, 1000, true);
}

}  // namespace

void ReadAudioData(const DataReader& r, GameAudioData& out) {
    if (!r.IsObject()) {
        r.Fail("", "must be an object");
        return;
    }
    r.RejectUnknown({"Mixer", "Sounds", "Music", "FigureShotVibration", "RowBurstVibration",
                     "WarningPulseSeconds"});
    // One reader serves all the sections in turn: each successful Child call points it at the next
    // one, so it is used only inside the matching branch.
    DataReader section(r.Node(), r.File(), "", r.Errors());
    if (r.Child("Mixer", section, false)) ReadMixer(section, out.Mixer);
    if (r.Child("Sounds", section)) {
        std::vector<std::string> names;
        // The names follow the order of GameSound, so index i stands for the same sound in `names`
        // and in `out.Sounds`. The enum's values must therefore run from 0 without gaps.
        for (size_t i = 0; i < kGameSoundCount; ++i) names.push_back(GameSoundName(GameSound(i)));
        section.RejectUnknown(names);
        for (size_t i = 0; i < kGameSoundCount; ++i) {
            DataReader sound(section.Node(), section.File(), "", section.Errors());
            if (section.Child(names[i], sound)) ReadSound(sound, out.Sounds[i]);
        }
    }
    if (r.Child("Music", section)) ReadMusic(section, out.Music);
    if (r.Child("FigureShotVibration", section, false))
        ReadVibration(section, out.FigureShotVibration);
    if (r.Child("RowBurstVibration", section, false)) ReadVibration(section, out.RowBurstVibration);
    // As with LowPass, 0 switches the feature off and small values are refused: 0 and 0.25 pass,
    // 0.1 does not.
    if (r.Read("WarningPulseSeconds", out.WarningPulseSeconds, false) &&
        !(out.WarningPulseSeconds == 0 ||
          (out.WarningPulseSeconds >= 0.25f && out.WarningPulseSeconds <= 10)))
        r.Fail("WarningPulseSeconds", "must be 0 (no pulse) or between 0.25 and 10 s");
}

}  // namespace upshot
