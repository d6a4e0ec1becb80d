#pragma once
/// The game's sound synthesis: short tones (a waveform with a pitch sweep, an ADSR envelope and a
/// low-pass filter) layered into sound effects, and a seamless music loop of chords, a bass line
/// and an arpeggio. Everything is rendered once, at start, into SoundBuffers. Noise comes from a
/// generator of its own, so synthesis never draws from the game's random generator. A page,
/// which has no thread for it, synthesises a piece at a time instead (SynthJob): the same
/// samples, bit for bit.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/SoundBuffer.h"

namespace upshot {

enum class Waveform { Sine, Triangle, Square, Saw, Noise };

/// The waveform named `name` ("sine", "triangle", "square", "saw", "noise"); false when there
/// is none.
bool WaveformFromName(const std::string& name, Waveform& out);

/// One note of a sound: its waveform, pitch and loudness over time.
struct ToneDef {
    Waveform Wave = Waveform::Sine;
    float Delay = 0;             ///< seconds from the start of the sound
    float Duration = 0.1f;       ///< seconds from the start of the note to its release
    float FrequencyStart = 440;  ///< Hz at the start of the note
    float FrequencyEnd = 440;    ///< Hz at the end of its release (exponential sweep)
    float Gain = 1;              ///< peak level, 0 to 1
    float Attack = 0.005f;       ///< seconds to the peak
    float Decay = 0.05f;         ///< seconds from the peak to the sustain level
    float Sustain = 0.6f;        ///< level held until the release, 0 to 1 of Gain
    float Release = 0.05f;       ///< seconds of fade after Duration
    float LowPass = 0;           ///< one-pole low-pass cutoff in Hz; 0 for none
    float Vibrato = 0;           ///< pitch wobble depth in semitones
    float VibratoRate = 5;       ///< its rate in Hz
};

/// A sound effect: tones mixed together, then normalised to `Peak`.
struct SoundDef {
    std::vector<ToneDef> Tones;
    float Peak = 0.8f;  ///< the loudest sample of the rendered sound
};

/// The music loop: `Chords` (MIDI note numbers) played one after the other for BeatsPerChord
/// beats each, as a soft pad, a bass note (the chord's lowest note an octave down) and an
/// arpeggio walking through the chord. The loop's end flows into its start.
struct MusicDef {
    float Tempo = 72;  ///< beats per minute
    int BeatsPerChord = 4;
    std::vector<std::vector<int>> Chords;
    ToneDef Pad;       ///< Duration/frequencies are set per chord; the rest is the pad's voice
    ToneDef Bass;      ///< the same for the bass note
    ToneDef Arpeggio;  ///< the same for each arpeggio note
    int ArpeggioStepsPerBeat = 2;
    std::vector<int> ArpeggioPattern{0, 1, 2, 1};  ///< chord-note indices, wrapping
    int ArpeggioOctave = 12;                       ///< semitones added to the arpeggio notes
    float EchoSeconds = 0.25f;                     ///< a feedback echo; 0 for none
    float EchoFeedback = 0.3f;
    float Peak = 0.8f;
};

class Synth {
public:
    /// Renders one sound effect. Its first and last samples are silent (the envelopes start and
    /// end at zero), so it never clicks.
    static SoundBuffer RenderSound(const SoundDef& def, int sampleRate);
    /// Renders the music loop; its length is Chords × BeatsPerChord beats.
    static SoundBuffer RenderMusic(const MusicDef& def, int sampleRate);
    /// Adds one tone into `out` starting at sample `start`. With `wrap` the samples past the end
    /// go on at the start (a loop's tails).
    static void AddTone(const ToneDef& tone, int sampleRate, long start, std::vector<float>& out,
                        bool wrap, unsigned noiseSeed = 1);

    /// AddTone a stretch of samples at a time: the oscillator's, the filter's and the
    /// envelope's state are kept between stretches, so the samples are AddTone's whatever the
    /// stretches are.
    class ToneWriter {
    public:
        ToneWriter(const ToneDef& tone, int sampleRate, long start, bool wrap,
                   unsigned noiseSeed = 1);
        /// Adds the tone's next `samples` samples (fewer at its end) into `out`, which must
        /// keep its size from one call to the next; returns how many it went through.
        long Write(std::vector<float>& out, long samples);
        bool Done() const { return _done; }

    private:
        ToneDef _tone;
        int _rate;
        long _start;
        bool _wrap;
        long _count, _next = 0;
        double _a, _lp1 = 0, _lp2 = 0, _phase = 0;
        uint32_t _noise;
        double _sweepPerSample, _sweptFrequency;
        double _vibratoDepth, _rotC, _rotS, _vibC = 1, _vibS = 0;
        bool _done = false;
    };
    /// The frequency of a MIDI note number (69 = A4 = 440 Hz).
    static float NoteFrequency(float note);
};

}  // namespace upshot
