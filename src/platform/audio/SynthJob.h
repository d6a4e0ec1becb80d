#pragma once
/// A sound effect or the music loop synthesised a piece at a time: each Step does a bounded
/// amount of work and the finished samples are Synth::RenderSound's or Synth::RenderMusic's bit
/// for bit, however the work was cut. A page has no thread to synthesise on beside its frames,
/// so it synthesises in its idle time in pieces short enough never to hold up a tap.

#include <optional>
#include <vector>

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/Synth.h"

namespace upshot {

class SynthJob {
public:
    /// The work of Synth::RenderSound(def, sampleRate); nothing is done before the first Step.
    static SynthJob Sound(const SoundDef& def, int sampleRate);
    /// The work of Synth::RenderMusic(def, sampleRate).
    static SynthJob Music(const MusicDef& def, int sampleRate);

    /// Does about `samples` samples of work (one sample of one tone, one of the echo or of the
    /// normalising each count one; at least one unit); true once the samples are finished.
    bool Step(long samples);
    bool Finished() const { return _phase == Phase::Finished; }
    /// The finished samples (empty before Finished); the job is spent after it.
    SoundBuffer Take();

private:
    enum class Phase { Start, Tones, Echo, Peak, Scale, Finished };
    /// One tone to add: where it starts and with what noise seed.
    struct Planned {
        ToneDef Tone;
        long Start = 0;
        unsigned Seed = 1;
    };

    SynthJob() = default;
    /// Lays out the buffer and the tones (the cheap part, at the first Step).
    void Plan();
    long StepEcho(long samples);
    long StepPeak(long samples);
    long StepScale(long samples);

    bool _music = false;
    SoundDef _sound;
    MusicDef _musicDef;
    int _rate = 44100;
    Phase _phase = Phase::Start;
    SoundBuffer _buffer;
    std::vector<Planned> _tones;
    bool _wrap = false;  ///< the tones' tails go round (the music loop)
    size_t _tone = 0;    ///< the tone being added
    std::optional<Synth::ToneWriter> _writer;
    // The echo: its passes around the loop.
    std::vector<float> _wet;
    long _echoDelay = 1, _echoAt = 0;
    int _echoPass = 0;
    // The normalising: the loudest sample, then the scaling.
    float _peak = 0, _max = 0, _scale = 1;
    size_t _at = 0;
};

}  // namespace upshot
