/*
 * Renders a sound or the music loop as a state machine whose work can be cut at any sample. Sound
 * and Music only copy their definition; the first Step plans the tones, then the budget is spent
 * mixing them one after another, echoing the music, finding the loudest sample and scaling to the
 * peak. Positions and partial results are kept in members between calls, so the size of the cuts
 * doesn't change the samples. Take gives up the buffer only once the last phase is reached.
 */
#include "platform/audio/SynthJob.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace upshot {

SynthJob SynthJob::Sound(const SoundDef& def, int sampleRate) {
    SynthJob job;
    job._sound = def;
    job._rate = sampleRate;
    return job;
}

SynthJob SynthJob::Music(const MusicDef& def, int sampleRate) {
    SynthJob job;
    job._music = true;
    job._musicDef = def;
    job._rate = sampleRate;
    return job;
}

void SynthJob::Plan() {
    const int rate = _rate;
    _buffer.SampleRate = rate;
    _phase = Phase::Tones;
    if (!_music) {
        double end = 0;
        for (const ToneDef& tone : _sound.Tones)
            end = std::max(end, double(tone.Delay) + tone.Duration + tone.Release);
        // A few milliseconds of silence after the last release.
        _buffer.Samples.assign(size_t(std::ceil((end + 0.005) * rate)) + 1, 0.0f);
        // The seed depends only on a tone's place in the list, so a sound renders the same each
        // time while its noise tones differ from each other.
        unsigned seed = 0x9e3779b9u;
        for (const ToneDef& tone : _sound.Tones) {
            _tones.push_back({tone, long(std::lround(double(tone.Delay) * rate)), seed});
            seed = seed * 1664525u + 1013904223u;
        }
        _peak = _sound.Peak;
        return;
    }
    const MusicDef& def = _musicDef;
    _wrap = true;
    _peak = def.Peak;
    // With nothing to play the job finishes here, with no samples and no division by the tempo.
    if (def.Chords.empty() || def.Tempo <= 0 || def.BeatsPerChord <= 0) {
        _phase = Phase::Finished;
        return;
    }
    const double beat = 60.0 / def.Tempo;
    const double chordSeconds = beat * def.BeatsPerChord;
    // Four chords of 4 beats at 72 beats per minute last 13.33 s, which is 588000 samples at 44100
    // Hz.
    const long loop = long(std::lround(chordSeconds * double(def.Chords.size()) * rate));
    _buffer.Samples.assign(size_t(std::max(loop, 0L)), 0.0f);
    // Starts are rounded from the absolute time, so rounding errors don't add up along the loop.
    auto startOf = [&](double seconds) { return long(std::lround(seconds * rate)); };
    for (size_t c = 0; c < def.Chords.size(); ++c) {
        const std::vector<int>& chord = def.Chords[c];
        if (chord.empty()) continue;
        const double at = chordSeconds * double(c);
        // The pad and the bass hold the chord; their release overlaps the next one.
        for (int note : chord) {
            ToneDef pad = def.Pad;
            pad.Duration = float(chordSeconds);
            pad.FrequencyStart = pad.FrequencyEnd = Synth::NoteFrequency(float(note));
            _tones.push_back({pad, startOf(at)});
        }
        ToneDef bass = def.Bass;
        bass.Duration = float(chordSeconds) * 0.9f;
        bass.FrequencyStart = bass.FrequencyEnd =
            Synth::NoteFrequency(float(*std::min_element(chord.begin(), chord.end()) - 12));
        _tones.push_back({bass, startOf(at)});
        const int steps = def.BeatsPerChord * std::max(1, def.ArpeggioStepsPerBeat);
        if (def.ArpeggioPattern.empty()) continue;
        for (int s = 0; s < steps; ++s) {
            // The pattern repeats over the steps and its indices wrap around the chord: index 4 on
            // a three-note chord plays note 1. A negative index counts as its magnitude.
            const int index = def.ArpeggioPattern[size_t(s) % def.ArpeggioPattern.size()];
            const int note = chord[size_t(std::abs(index)) % chord.size()] + def.ArpeggioOctave;
            ToneDef arp = def.Arpeggio;
            arp.FrequencyStart = arp.FrequencyEnd = Synth::NoteFrequency(float(note));
            _tones.push_back({arp, startOf(at + beat * s / std::max(1, def.ArpeggioStepsPerBeat))});
        }
    }
    if (def.EchoSeconds > 0 && def.EchoFeedback > 0 && loop > 0) {
        _echoDelay = std::clamp(long(std::lround(double(def.EchoSeconds) * rate)), 1L, loop);
        _echoPass = 0;
    } else {
        _echoPass = -1;  // no echo
    }
}

bool SynthJob::Step(long samples) {
    // Zero or negative requests count as one, so each call moves the job on. Budget left over from
    // one phase carries into the next.
    long budget = std::max(samples, 1L);
    while (budget > 0 && _phase != Phase::Finished) {
        switch (_phase) {
            case Phase::Start:
                Plan();
                break;
            case Phase::Tones:
                if (_tone >= _tones.size()) {
                    _writer.reset();
                    // Only music with an echo planned passes through Echo; Plan marks the others
                    // with a pass of -1.
                    _phase = _music && _echoPass == 0 ? Phase::Echo : Phase::Peak;
                    break;
                }
                if (!_writer) {
                    const Planned& p = _tones[_tone];
                    _writer.emplace(p.Tone, _rate, p.Start, _wrap, p.Seed);
                }
                // A tone that writes nothing still costs one unit, which bounds the tones handled
                // in one Step.
                budget -= std::max(_writer->Write(_buffer.Samples, budget), 1L);
                if (_writer->Done()) {
                    _writer.reset();
                    ++_tone;
                }
                break;
            case Phase::Echo:
                budget -= StepEcho(budget);
                break;
            case Phase::Peak:
                budget -= StepPeak(budget);
                break;
            case Phase::Scale:
                budget -= StepScale(budget);
                break;
            case Phase::Finished:
                break;
        }
    }
    return _phase == Phase::Finished;
}

long SynthJob::StepEcho(long samples) {
    // A feedback echo around the loop: a few passes let the echoes of the loop's end reach its
    // start, as they will when it repeats.
    constexpr int kPasses = 4;
    std::vector<float>& dry = _buffer.Samples;
    const long loop = long(dry.size());
    // Allocates on the first call only; later calls and passes must find the earlier echoes still
    // here.
    if (_wet.size() != dry.size()) _wet.assign(dry.size(), 0.0f);
    // Compared with what remains rather than added first, since a request of the largest long
    // would overflow.
    const long end = samples >= loop - _echoAt ? loop : _echoAt + samples;
    const float feedback = _musicDef.EchoFeedback;
    const long d = _echoDelay;
    // With a loop of 588000 and a delay of 11025, sample 0 reads sample 576975: silence in the
    // first pass, the loop's tail in later ones. The dry samples stay untouched until the last
    // pass, so they are not added twice.
    for (long n = _echoAt; n < end; ++n)
        _wet[size_t(n)] = dry[size_t(n)] + feedback * _wet[size_t(((n - d) % loop + loop) % loop)];
    const long done = end - _echoAt;
    _echoAt = end;
    if (_echoAt >= loop) {
        _echoAt = 0;
        if (++_echoPass >= kPasses) {
            dry.swap(_wet);
            _wet = {};
            _phase = Phase::Peak;
        }
    }
    return std::max(done, 1L);
}

long SynthJob::StepPeak(long samples) {
    const std::vector<float>& s = _buffer.Samples;
    const size_t end = std::min(s.size(), _at + size_t(samples));
    for (size_t i = _at; i < end; ++i) _max = std::max(_max, std::fabs(s[i]));
    const long done = long(end - _at);
    _at = end;
    if (_at >= s.size()) {
        // Scale walks the buffer with the same position, so it has to start again from zero.
        _at = 0;
        // Scaled so that the loudest sample is the peak asked for; silence stays silence.
        if (_max <= 0) {
            _phase = Phase::Finished;
        } else {
            // A loudest sample of 1.6 with a peak of 0.8 gives 0.5; quieter sounds are raised the
            // same way.
            _scale = _peak / _max;
            _phase = Phase::Scale;
        }
    }
    return std::max(done, 1L);
}

long SynthJob::StepScale(long samples) {
    std::vector<float>& s = _buffer.Samples;
    const size_t end = std::min(s.size(), _at + size_t(samples));
    for (size_t i = _at; i < end; ++i) s[i] *= _scale;
    const long done = long(end - _at);
    _at = end;
    if (_at >= s.size()) _phase = Phase::Finished;
    return std::max(done, 1L);
}

SoundBuffer SynthJob::Take() {
    // Asking too early returns an empty buffer and leaves the job able to go on.
    if (_phase != Phase::Finished) return {};
    SoundBuffer out = std::move(_buffer);
    out.SampleRate = _rate;
    _buffer = {};
    return out;
}

}  // namespace upshot
