#pragma once
/// Rendered audio: mono float samples in [-1, 1] at a sample rate. Sounds and the music loop are
/// rendered into these once at start; the mixer only reads them.

#include <vector>

namespace upshot {

struct SoundBuffer {
    int SampleRate = 44100;      ///< samples per second
    std::vector<float> Samples;  ///< mono

    double Seconds() const { return SampleRate > 0 ? double(Samples.size()) / SampleRate : 0; }
};

}  // namespace upshot
