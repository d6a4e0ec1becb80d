#include "platform/Random.h"

#include <algorithm>

namespace upshot {

namespace {
constexpr uint32_t kDefaultSeed = 5489u;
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

RandomStream::RandomStream(uint32_t seed) : _source(std::make_unique<MersenneSource>(seed)) {}

int RandomStream::Range(int a, int b) {
    _draws++;
    if (b <= a) return a;
    return _source->NextInt(a, b);
}

float RandomStream::Range(float a, float b) {
    _draws++;
    return _source->NextFloat(a, b);
}

void RandomStream::InitState(uint32_t seed) {
    _source = std::make_unique<MersenneSource>(seed);
}

void RandomStream::SetSource(std::unique_ptr<RandomSource> source) {
    _source = source ? std::move(source) : std::make_unique<MersenneSource>(kDefaultSeed);
}

RandomStream& Random::Stream() {
    static RandomStream stream(kDefaultSeed);
    return stream;
}

RandomStream& EffectsRandom::Stream() {
    static RandomStream stream(SeedFor(kDefaultSeed));
    return stream;
}

uint32_t EffectsRandom::SeedFor(uint32_t gameSeed) {
    // A 32-bit finaliser (murmur3's): neighbouring game seeds give unrelated effect seeds.
    uint32_t h = gameSeed ^ 0x9e3779b9u;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace upshot
