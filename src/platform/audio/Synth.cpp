#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/audio/SynthJob.h"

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
    ToneWriter writer(tone, sampleRate, start, wrap, noiseSeed);
    writer.Write(out, std::numeric_limits<long>::max());
}

Synth::ToneWriter::ToneWriter(const ToneDef& tone, int sampleRate, long start, bool wrap,
                              unsigned noiseSeed)
    : _tone(tone), _rate(sampleRate), _start(start), _wrap(wrap) {
    const double length = double(tone.Duration) + double(tone.Release);
    _count = sampleRate > 0 ? long(std::ceil(length * sampleRate)) : 0;
    const double f0 = std::max(1.0f, tone.FrequencyStart);
    const double f1 = std::max(1.0f, tone.FrequencyEnd);
    const double sweep = std::log(f1 / f0);
    // Two one-pole stages: a gentle 12 dB per octave slope.
    _a = tone.LowPass > 0 ? 1.0 - std::exp(-kTwoPi * double(tone.LowPass) / double(sampleRate))
                          : 1.0;
    _noise = noiseSeed ? noiseSeed : 1;
    // The sweep is exponential: one multiplication per sample instead of an exp.
    _sweepPerSample = length > 0 ? std::exp(sweep / (length * sampleRate)) : 1.0;
    _sweptFrequency = f0;
    _vibratoDepth = double(tone.Vibrato) / 12.0 * std::log(2.0);
    // The vibrato's sine turns as a rotating phasor: no sin() per sample.
    const double vibratoStep = kTwoPi * double(tone.VibratoRate) / sampleRate;
    _rotC = std::cos(vibratoStep);
    _rotS = std::sin(vibratoStep);
}

long Synth::ToneWriter::Write(std::vector<float>& out, long samples) {
    if (_done) return 0;
    if (out.empty() || _rate <= 0) {
        _done = true;
        return 0;
    }
    const ToneDef& tone = _tone;
    const int sampleRate = _rate;
    const long size = long(out.size());
    const long first = _next;
    const long end = samples >= _count - first ? _count : first + std::max(samples, 0L);
    // The state lives in locals while the stretch runs (as fast as one call for all of it).
    double lp1 = _lp1, lp2 = _lp2, phase = _phase, sweptFrequency = _sweptFrequency;
    double vibC = _vibC, vibS = _vibS;
    uint32_t noise = _noise;
    long i = first;
    for (; i < end; ++i, sweptFrequency *= _sweepPerSample) {
        long at = _start + i;
        if (_wrap)
            at = ((at % size) + size) % size;
        else if (at < 0)
            continue;
        else if (at >= size) {
            _done = true;
            break;
        }
        const double t = double(i) / sampleRate;
        double f = sweptFrequency;
        if (_vibratoDepth != 0) {
            const double x = _vibratoDepth * vibS;
            // A shallow vibrato (under a semitone) needs no exp: its series is exact enough.
            f *= std::fabs(_vibratoDepth) < 0.06 ? 1.0 + x + 0.5 * x * x : std::exp(x);
            const double c = vibC * _rotC - vibS * _rotS;
            vibS = vibS * _rotC + vibC * _rotS;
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
        lp1 += _a * (v - lp1);
        lp2 += _a * (lp1 - lp2);
        out[size_t(at)] += float(lp2) * tone.Gain * Envelope(tone, float(t));
    }
    _lp1 = lp1;
    _lp2 = lp2;
    _phase = phase;
    _sweptFrequency = sweptFrequency;
    _vibC = vibC;
    _vibS = vibS;
    _noise = noise;
    _next = i;
    if (_next >= _count) _done = true;
    return i - first;
}

SoundBuffer Synth::RenderSound(const SoundDef& def, int sampleRate) {
    SynthJob job = SynthJob::Sound(def, sampleRate);
    job.Step(std::numeric_limits<long>::max());
    return job.Take();
}

SoundBuffer Synth::RenderMusic(const MusicDef& def, int sampleRate) {
    SynthJob job = SynthJob::Music(def, sampleRate);
    job.Step(std::numeric_limits<long>::max());
    return job.Take();
}

}  // namespace upshot
