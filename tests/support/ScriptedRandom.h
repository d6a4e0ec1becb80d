#pragma once
// A random source for tests: integer draws are recorded with their bounds and answered from a
// script (then with the lower bound); float draws likewise.

#include <deque>
#include <vector>

#include "platform/Random.h"

namespace upshot::test {

struct DrawLog {
    struct Int {
        int a, b, value;
    };
    std::vector<Int> ints;
    std::vector<float> floats;
};

class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom(DrawLog& log, std::deque<int> ints = {}, std::deque<float> floats = {})
        : _log(log), _ints(std::move(ints)), _floats(std::move(floats)) {}
    int NextInt(int a, int b) override {
        int v = a;
        if (!_ints.empty()) {
            v = _ints.front();
            _ints.pop_front();
        }
        _log.ints.push_back({a, b, v});
        return v;
    }
    float NextFloat(float a, float /*b*/) override {
        float v = a;
        if (!_floats.empty()) {
            v = _floats.front();
            _floats.pop_front();
        }
        _log.floats.push_back(v);
        return v;
    }

private:
    DrawLog& _log;
    std::deque<int> _ints;
    std::deque<float> _floats;
};

/// Installs a scripted source on a stream (the rules stream unless told) for the scope, then
/// restores a seeded default.
class ScopedScriptedRandom {
public:
    explicit ScopedScriptedRandom(std::deque<int> ints = {}, std::deque<float> floats = {},
                                  RandomStream& stream = Random::Stream())
        : _stream(stream) {
        _stream.SetSource(
            std::make_unique<ScriptedRandom>(log, std::move(ints), std::move(floats)));
    }
    ~ScopedScriptedRandom() { _stream.SetSource(nullptr); }
    DrawLog log;

private:
    RandomStream& _stream;
};

}  // namespace upshot::test
