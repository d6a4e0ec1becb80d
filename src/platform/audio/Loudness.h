#pragma once
/// How loud a sound is to a listener: the momentary loudness of broadcast metering (a filter
/// that weighs frequencies as the ear does, then the mean square over 400 ms windows), so a
/// short blip and a long fanfare compare as they are heard, not by their peaks.

#include <cstddef>
#include <vector>

namespace upshot {

/// The loudest 400 ms of `samples` (`channels` interleaved, at `sampleRate`) in LUFS-like
/// (dB against full scale, as a broadcast meter reads; more is louder). A sound shorter
/// than the window is measured as if followed by silence. -120 for silence.
double MomentaryLoudness(const float* samples, size_t frames, int channels, int sampleRate);

/// The same for a mono sound played at `gain` in the middle of a stereo mix.
double MomentaryLoudnessOfMono(const std::vector<float>& mono, int sampleRate, float gain);

}  // namespace upshot
