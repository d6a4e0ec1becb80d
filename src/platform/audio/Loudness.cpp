#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>

namespace upshot {

namespace {

/// One second-order filter section (direct form I).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/// The ear's weighting at `rate`: a high shelf of +4 dB above about 1.7 kHz (the head's
/// effect) and a high-pass below about 40 Hz, both derived from their analogue prototypes so
/// any sample rate weighs alike.
void Weighting(int rate, Biquad& shelf, Biquad& highPass) {
    const double pi = 3.14159265358979323846;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1;
        highPass.b1 = -2;
        highPass.b2 = 1;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

}  // namespace

double MomentaryLoudness(const float* samples, size_t frames, int channels, int sampleRate) {
    if (channels < 1 || sampleRate < 1) return -120;
    const size_t window = size_t(sampleRate) * 4 / 10;
    const size_t hop = std::max<size_t>(1, size_t(sampleRate) / 100);
    // The weighted energy of each frame, summed over the channels.
    std::vector<double> energy(std::max(frames, window), 0.0);
    for (int c = 0; c < channels; ++c) {
        Biquad shelf, highPass;
        Weighting(sampleRate, shelf, highPass);
        for (size_t i = 0; i < frames; ++i) {
            const double y = highPass.Run(shelf.Run(samples[i * size_t(channels) + size_t(c)]));
            energy[i] += y * y;
        }
    }
    double sum = 0, best = 0;
    for (size_t i = 0; i < window; ++i) sum += energy[i];
    best = sum;
    for (size_t start = hop; start + window <= energy.size(); start += hop) {
        for (size_t i = start - hop; i < start; ++i) sum -= energy[i];
        for (size_t i = start + window - hop; i < start + window; ++i) sum += energy[i];
        best = std::max(best, sum);
    }
    const double mean = best / double(window);
    return mean > 1e-12 ? -0.691 + 10.0 * std::log10(mean) : -120.0;
}

double MomentaryLoudnessOfMono(const std::vector<float>& mono, int sampleRate, float gain) {
    // Constant-power panning puts cos(45°) of the sound in each channel.
    const float each = gain * 0.70710678f;
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i] * each;
    return MomentaryLoudness(stereo.data(), mono.size(), 2, sampleRate);
}

}  // namespace upshot
