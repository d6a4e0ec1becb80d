#pragma once
/// The one global random generator. Integers are drawn in [a, b) (a when b <= a), floats in
/// [a, b] with both ends included. Several game rules fix the number and order of draws, so
/// tests can count draws and replace the source with a scripted one.

#include <cstdint>
#include <memory>
#include <random>

namespace upshot {

/// Where draws come from. The default is a seeded Mersenne Twister.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// An integer in [a, b); only called with b > a.
    virtual int NextInt(int a, int b) = 0;
    /// A float in [a, b], both ends included.
    virtual float NextFloat(float a, float b) = 0;
};

class Random {
public:
    /// Integer in [a, b); b <= a yields a. Every call counts as one draw.
    static int Range(int a, int b);
    /// Float in [a, b], both ends included (between b and a when b < a).
    static float Range(float a, float b);
    /// Float in [0, 1].
    static float Value() { return Range(0.0f, 1.0f); }

    /// Reseeds the default generator (and switches back to it).
    static void InitState(uint32_t seed);
    /// Replaces the source (tests); nullptr restores the seeded default.
    static void SetSource(std::unique_ptr<RandomSource> source);
    /// Number of draws made since start or the last ResetDrawCount.
    static uint64_t DrawCount();
    static void ResetDrawCount();
};

/// The default source: std::mt19937 with mappings of our own, so a seed gives the same draws on
/// every standard library.
class MersenneSource final : public RandomSource {
public:
    explicit MersenneSource(uint32_t seed) : _engine(seed) {}
    int NextInt(int a, int b) override;
    float NextFloat(float a, float b) override;
    /// Maps 32 random bits onto [a, b]; all-zero bits give a, all-one bits give b.
    static float FloatFromBits(uint32_t bits, float a, float b);

private:
    std::mt19937 _engine;
};

}  // namespace upshot
