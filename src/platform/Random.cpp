#include "platform/Random.h"

#include <algorithm>

namespace upshot {

namespace {
struct RandomState {
    std::unique_ptr<RandomSource> source = std::make_unique<MersenneSource>(5489u);
    uint64_t draws = 0;
};
RandomState& State() {
    static RandomState state;
    return state;
}
}  // namespace

int MersenneSource::NextInt(int a, int b) {
    // Unbiased: rejection sampling on the top of the 32-bit range.
    const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t x;
    do {
        x = _engine();
    } while (x >= limit);
    return int(int64_t(a) + int64_t(x % span));
}

float MersenneSource::NextFloat(float a, float b) {
    return FloatFromBits(_engine(), a, b);
}

float MersenneSource::FloatFromBits(uint32_t bits, float a, float b) {
    // 24 bits, mapped onto [0, 1] with both ends reachable.
    const float u = float(bits >> 8) / float((1u << 24) - 1u);
    if (u >= 1.0f) return b;  // a + (b - a) can round away from b
    // Rounding must not leave the range; a reversed range (b < a) gives values between the two.
    return std::clamp(a + (b - a) * u, std::min(a, b), std::max(a, b));
}

int Random::Range(int a, int b) {
    RandomState& s = State();
    s.draws++;
    if (b <= a) return a;
    return s.source->NextInt(a, b);
}

float Random::Range(float a, float b) {
    RandomState& s = State();
    s.draws++;
    return s.source->NextFloat(a, b);
}

void Random::InitState(uint32_t seed) {
    State().source = std::make_unique<MersenneSource>(seed);
}

void Random::SetSource(std::unique_ptr<RandomSource> source) {
    State().source = source ? std::move(source) : std::make_unique<MersenneSource>(5489u);
}

uint64_t Random::DrawCount() {
    return State().draws;
}
void Random::ResetDrawCount() {
    State().draws = 0;
}

}  // namespace upshot
