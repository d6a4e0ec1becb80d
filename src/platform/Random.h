#pragma once
/// The game's random streams. `Random` is the rules stream: the figure choice, the missions and
/// every other draw that decides a game's outcome come from it, in an order the rules fix, so a
/// seed and the player's drawings give one game. `EffectsRandom` is the cosmetic stream: debris,
/// wobble, animation randomisers and anything else the player only sees or hears. Effects draw
/// as often as frames, reduced motion and timing make them, so they must never touch the rules
/// stream. Integers are drawn in [a, b) (a when b <= a), floats in [a, b] with both ends
/// included. Tests can count draws and replace either stream's source with a scripted one.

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

/// One stream of draws: a replaceable source and a draw counter.
class RandomStream {
public:
    explicit RandomStream(uint32_t seed);
    /// Integer in [a, b); b <= a yields a. Every call counts as one draw.
    int Range(int a, int b);
    /// Float in [a, b], both ends included (between b and a when b < a).
    float Range(float a, float b);
    /// Reseeds the default generator (and switches back to it).
    void InitState(uint32_t seed);
    /// Replaces the source; nullptr restores the default generator.
    void SetSource(std::unique_ptr<RandomSource> source);
    uint64_t DrawCount() const { return _draws; }
    void ResetDrawCount() { _draws = 0; }

private:
    std::unique_ptr<RandomSource> _source;
    uint64_t _draws = 0;
};

/// The static access to one stream, written once for both: `Owner::Stream()` names it.
template <class Owner>
class StreamAccess {
public:
    /// Integer in [a, b); b <= a yields a. Every call counts as one draw.
    static int Range(int a, int b) { return Owner::Stream().Range(a, b); }
    /// Float in [a, b], both ends included (between b and a when b < a).
    static float Range(float a, float b) { return Owner::Stream().Range(a, b); }
    /// Float in [0, 1].
    static float Value() { return Range(0.0f, 1.0f); }

    /// Reseeds the default generator (and switches back to it).
    static void InitState(uint32_t seed) { Owner::Stream().InitState(seed); }
    /// Replaces the source (tests); nullptr restores the seeded default.
    static void SetSource(std::unique_ptr<RandomSource> source) {
        Owner::Stream().SetSource(std::move(source));
    }
    /// Number of draws made since start or the last ResetDrawCount.
    static uint64_t DrawCount() { return Owner::Stream().DrawCount(); }
    static void ResetDrawCount() { Owner::Stream().ResetDrawCount(); }
};

/// The rules stream (the engine's global generator).
class Random : public StreamAccess<Random> {
public:
    static RandomStream& Stream();
};

/// The effects stream: cosmetic draws only. A session seeds it from the game's seed so
/// screenshots repeat, through a different mapping than the rules stream's.
class EffectsRandom : public StreamAccess<EffectsRandom> {
public:
    static RandomStream& Stream();
    /// The effects seed that goes with a game's seed (a fixed mix, so the two streams never
    /// start alike).
    static uint32_t SeedFor(uint32_t gameSeed);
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
