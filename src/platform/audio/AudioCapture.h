#pragma once
/// The headless audio output: each engine frame it renders the frame's share of the mixer's
/// audio (its real duration, so a paused game still sounds) into a buffer that tests read and
/// tools write out as a WAV file. No device is needed.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/audio/Mixer.h"

namespace upshot {

class AudioCapture final : public FrameSystem {
public:
    /// Renders `mixer` on the frames of `engine` until destroyed; both must outlive it.
    AudioCapture(Engine& engine, Mixer& mixer);
    ~AudioCapture() override;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    void LateTick(const TimeState& time) override;

    /// Every rendered stereo frame so far, interleaved left, right.
    const std::vector<float>& Samples() const { return _samples; }
    /// The engine frame whose render produced each captured block: the first stereo frame of
    /// engine frame N is at BlockStart(N); -1 when frame N rendered nothing.
    long BlockStart(uint64_t engineFrame) const;
    /// The mean square of both channels over the stereo frames [begin, end).
    double Energy(size_t begin, size_t end) const;
    /// The mean square of what engine frame N rendered.
    double FrameEnergy(uint64_t engineFrame) const;
    /// The captured audio as the bytes of a 16-bit stereo WAV file.
    std::string Wav() const;
    /// Forgets what was captured.
    void Clear();

private:
    Engine& _engine;
    Mixer& _mixer;
    double _owed = 0;  ///< fractional frames carried to the next engine frame
    std::vector<float> _samples;
    std::vector<std::pair<uint64_t, size_t>> _blocks;  ///< engine frame, first stereo frame
};

/// The bytes of a 16-bit PCM WAV file of `frames` frames of `channels` interleaved floats.
std::string EncodeWav(const float* samples, size_t frames, int channels, int sampleRate);

}  // namespace upshot
