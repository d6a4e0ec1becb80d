#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace upshot {

namespace {

constexpr double kTwoPi = 6.283185307179586;

/// PolyBLEP: takes the corner off a step in a naive square or saw at phase `t` (0 to 1) for a
/// phase increment `dt`, which removes most of its aliasing.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/// The envelope's level `t` seconds into a note (0 to 1, times Gain elsewhere).
float Envelope(const ToneDef& tone, float t) {
    auto held = [&tone](float s) {
        if (s < tone.Attack) return tone.Attack > 0 ? s / tone.Attack : 1.0f;
        s -= tone.Attack;
        if (s < tone.Decay) return 1.0f - (1.0f - tone.Sustain) * (s / tone.Decay);
        return tone.Sustain;
    };
    if (t < 0) return 0;
    if (t < tone.Duration) return held(t);
    if (tone.Release <= 0) return 0;
    const float r = (t - tone.Duration) / tone.Release;
    if (r >= 1) return 0;
    // A squared fade sounds smoother than a straight one and still ends at zero.
    return held(tone.Duration) * (1 - r) * (1 - r);
}

/// Scales `samples` so that the loudest one is `peak`.
void Normalise(std::vector<float>& samples, float peak) {
    float max = 0;
    for (float s : samples) max = std::max(max, std::fabs(s));
    if (max <= 0) return;
    const float k = peak / max;
    for (float& s : samples) s *= k;
}

}  // namespace

bool WaveformFromName(const std::string& name, Waveform& out) {
    static const std::pair<const char*, Waveform> kNames[] = {{"sine", Waveform::Sine},
                                                              {"triangle", Waveform::Triangle},
                                                              {"square", Waveform::Square},
                                                              {"saw", Waveform::Saw},
                                                              {"noise", Waveform::Noise}};
    for (const auto& [n, w] : kNames)
        if (name == n) {
            out = w;
            return true;
        }
    return false;
}

float Synth::NoteFrequency(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

void Synth::AddTone(const ToneDef& tone, int sampleRate, long start, std::vector<float>& out,
                    bool wrap, unsigned noiseSeed) {
    if (out.empty() || sampleRate <= 0) return;
    const double length = double(tone.Duration) + double(tone.Release);
    const long count = long(std::ceil(length * sampleRate));
    const long size = long(out.size());
    const double f0 = std::max(1.0f, tone.FrequencyStart);
    const double f1 = std::max(1.0f, tone.FrequencyEnd);
    const double sweep = std::log(f1 / f0);
    // Two one-pole stages: a gentle 12 dB per octave slope.
    const double a = tone.LowPass > 0
                         ? 1.0 - std::exp(-kTwoPi * double(tone.LowPass) / double(sampleRate))
                         : 1.0;
    double lp1 = 0, lp2 = 0, phase = 0;
    uint32_t noise = noiseSeed ? noiseSeed : 1;
    // The sweep is exponential: one multiplication per sample instead of an exp.
    const double sweepPerSample = length > 0 ? std::exp(sweep / (length * sampleRate)) : 1.0;
    double sweptFrequency = f0;
    const double vibratoDepth = double(tone.Vibrato) / 12.0 * std::log(2.0);
    // The vibrato's sine turns as a rotating phasor: no sin() per sample.
    const double vibratoStep = kTwoPi * double(tone.VibratoRate) / sampleRate;
    const double rotC = std::cos(vibratoStep), rotS = std::sin(vibratoStep);
    double vibC = 1, vibS = 0;
    for (long i = 0; i < count; ++i, sweptFrequency *= sweepPerSample) {
        long at = start + i;
        if (wrap)
            at = ((at % size) + size) % size;
        else if (at < 0)
            continue;
        else if (at >= size)
            break;
        const double t = double(i) / sampleRate;
        double f = sweptFrequency;
        if (vibratoDepth != 0) {
            const double x = vibratoDepth * vibS;
            // A shallow vibrato (under a semitone) needs no exp: its series is exact enough.
            f *= std::fabs(vibratoDepth) < 0.06 ? 1.0 + x + 0.5 * x * x : std::exp(x);
            const double c = vibC * rotC - vibS * rotS;
            vibS = vibS * rotC + vibC * rotS;
            vibC = c;
        }
        const double dt = std::min(f / sampleRate, 0.5);
        double v = 0;
        switch (tone.Wave) {
            case Waveform::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Waveform::Triangle:
                v = 4.0 * std::fabs(phase - 0.5) - 1.0;
                break;
            case Waveform::Square:
                v = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                    PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
                break;
            case Waveform::Saw:
                v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
                break;
            case Waveform::Noise:
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                v = double(noise) / 2147483648.0 - 1.0;
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        lp1 += a * (v - lp1);
        lp2 += a * (lp1 - lp2);
        out[size_t(at)] += float(lp2) * tone.Gain * Envelope(tone, float(t));
    }
}

SoundBuffer Synth::RenderSound(const SoundDef& def, int sampleRate) {
    SoundBuffer buffer;
    buffer.SampleRate = sampleRate;
    double end = 0;
    for (const ToneDef& tone : def.Tones)
        end = std::max(end, double(tone.Delay) + tone.Duration + tone.Release);
    // A few milliseconds of silence after the last release.
    buffer.Samples.assign(size_t(std::ceil((end + 0.005) * sampleRate)) + 1, 0.0f);
    unsigned seed = 0x9e3779b9u;
    for (const ToneDef& tone : def.Tones) {
        Synth::AddTone(tone, sampleRate, long(std::lround(double(tone.Delay) * sampleRate)),
                       buffer.Samples, false, seed);
        seed = seed * 1664525u + 1013904223u;
    }
    Normalise(buffer.Samples, def.Peak);
    return buffer;
}

SoundBuffer Synth::RenderMusic(const MusicDef& def, int sampleRate) {
    SoundBuffer buffer;
    buffer.SampleRate = sampleRate;
    if (def.Chords.empty() || def.Tempo <= 0 || def.BeatsPerChord <= 0) return buffer;
    const double beat = 60.0 / def.Tempo;
    const double chordSeconds = beat * def.BeatsPerChord;
    const long loop = long(std::lround(chordSeconds * double(def.Chords.size()) * sampleRate));
    std::vector<float> dry(size_t(loop), 0.0f);
    auto startOf = [&](double seconds) { return long(std::lround(seconds * sampleRate)); };
    for (size_t c = 0; c < def.Chords.size(); ++c) {
        const std::vector<int>& chord = def.Chords[c];
        if (chord.empty()) continue;
        const double at = chordSeconds * double(c);
        // The pad and the bass hold the chord; their release overlaps the next one.
        for (int note : chord) {
            ToneDef pad = def.Pad;
            pad.Duration = float(chordSeconds);
            pad.FrequencyStart = pad.FrequencyEnd = NoteFrequency(float(note));
            AddTone(pad, sampleRate, startOf(at), dry, true);
        }
        ToneDef bass = def.Bass;
        bass.Duration = float(chordSeconds) * 0.9f;
        bass.FrequencyStart = bass.FrequencyEnd =
            NoteFrequency(float(*std::min_element(chord.begin(), chord.end()) - 12));
        AddTone(bass, sampleRate, startOf(at), dry, true);
        const int steps = def.BeatsPerChord * std::max(1, def.ArpeggioStepsPerBeat);
        if (def.ArpeggioPattern.empty()) continue;
        for (int s = 0; s < steps; ++s) {
            const int index = def.ArpeggioPattern[size_t(s) % def.ArpeggioPattern.size()];
            const int note = chord[size_t(std::abs(index)) % chord.size()] + def.ArpeggioOctave;
            ToneDef arp = def.Arpeggio;
            arp.FrequencyStart = arp.FrequencyEnd = NoteFrequency(float(note));
            AddTone(arp, sampleRate, startOf(at + beat * s / std::max(1, def.ArpeggioStepsPerBeat)),
                    dry, true);
        }
    }
    if (def.EchoSeconds > 0 && def.EchoFeedback > 0) {
        // A feedback echo around the loop: a few passes let the echoes of the loop's end reach
        // its start, as they will when it repeats.
        const long d =
            std::clamp(long(std::lround(double(def.EchoSeconds) * sampleRate)), 1L, loop);
        std::vector<float> wet(size_t(loop), 0.0f);
        for (int pass = 0; pass < 4; ++pass)
            for (long n = 0; n < loop; ++n)
                wet[size_t(n)] =
                    dry[size_t(n)] + def.EchoFeedback * wet[size_t(((n - d) % loop + loop) % loop)];
        dry.swap(wet);
    }
    Normalise(dry, def.Peak);
    buffer.Samples = std::move(dry);
    return buffer;
}

}  // namespace upshot
