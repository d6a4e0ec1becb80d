/*
 * Pulls audio from the mixer once per engine tick and keeps it in memory, with an index of which
 * tick rendered which stretch. The object is registered with the engine for its whole lifetime. A
 * block stores only its start; its end is the next block's start or the end of the samples, so the
 * two lists must change together. Lookups are binary searches and rely on frame numbers rising
 * from tick to tick.
 */
#include "platform/audio/AudioCapture.h"

#include <algorithm>
#include <cmath>

namespace upshot {

AudioCapture::AudioCapture(Engine& engine, Mixer& mixer) : _engine(engine), _mixer(mixer) {
    _engine.AddSystem(this);
}

AudioCapture::~AudioCapture() {
    _engine.RemoveSystem(this);
}

void AudioCapture::LateTick(const TimeState& time) {
    // The fraction is carried so that rounding never adds up to drift: at 44100 Hz, ticks of 1/144
    // s owe 306.25 frames each, so about every fourth renders 307 instead of 306.
    _owed += double(time.UnscaledDeltaTime) * _mixer.SampleRate();
    const long frames = long(std::floor(_owed));
    if (frames <= 0) return;
    _owed -= double(frames);
    // An index, not a pointer, because the resize may move the buffer.
    const size_t first = _samples.size() / Mixer::kChannels;
    _samples.resize(_samples.size() + size_t(frames) * Mixer::kChannels);
    _mixer.Render(_samples.data() + first * Mixer::kChannels, int(frames));
    _blocks.emplace_back(time.FrameCount, first);
}

long AudioCapture::BlockStart(uint64_t engineFrame) const {
    auto it = std::lower_bound(_blocks.begin(), _blocks.end(), engineFrame,
                               [](const auto& b, uint64_t f) { return b.first < f; });
    return it != _blocks.end() && it->first == engineFrame ? long(it->second) : -1;
}

double AudioCapture::Energy(size_t begin, size_t end) const {
    end = std::min(end, _samples.size() / Mixer::kChannels);
    if (begin >= end) return 0;
    double sum = 0;
    for (size_t i = begin * Mixer::kChannels; i < end * Mixer::kChannels; ++i)
        sum += double(_samples[i]) * _samples[i];
    // Averages over samples, not frames: a single frame of (1, 0) gives 0.5.
    return sum / double((end - begin) * Mixer::kChannels);
}

double AudioCapture::FrameEnergy(uint64_t engineFrame) const {
    auto it = std::lower_bound(_blocks.begin(), _blocks.end(), engineFrame,
                               [](const auto& b, uint64_t f) { return b.first < f; });
    if (it == _blocks.end() || it->first != engineFrame) return 0;
    const size_t end =
        std::next(it) != _blocks.end() ? std::next(it)->second : _samples.size() / Mixer::kChannels;
    return Energy(it->second, end);
}

std::string AudioCapture::Wav() const {
    return EncodeWav(_samples.data(), _samples.size() / Mixer::kChannels, Mixer::kChannels,
                     _mixer.SampleRate());
}

// The carried fraction in _owed stays, so the render timing runs on undisturbed.
void AudioCapture::Clear() {
    _samples.clear();
    _blocks.clear();
}

std::string EncodeWav(const float* samples, size_t frames, int channels, int sampleRate) {
    std::string out;
    // Bytes are written low first by shifting, so the result does not depend on the host's byte
    // order.
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&out](uint16_t v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    const uint32_t dataBytes = uint32_t(frames * size_t(channels) * 2);
    out += "RIFF";
    // The size counts what follows it: 4 bytes of WAVE, 24 of the format chunk and 8 of the data
    // header, then the samples.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(uint32_t(sampleRate));
    u32(uint32_t(sampleRate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out += "data";
    u32(dataBytes);
    for (size_t i = 0; i < frames * size_t(channels); ++i) {
        // Clamping keeps the product within 16 bits, so loud peaks flatten instead of wrapping to
        // the opposite sign; 0.5 becomes 16384.
        const float s = std::clamp(samples[i], -1.0f, 1.0f);
        u16(uint16_t(int16_t(std::lround(s * 32767.0f))));
    }
    return out;
}

}  // namespace upshot
