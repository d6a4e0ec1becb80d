#include "platform/Curve.h"

#include <algorithm>
#include <cmath>

namespace upshot {

Curve::Curve(std::vector<CurveKey> keys) : _keys(std::move(keys)) {
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    float slope = (t1 != t0) ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float value) {
    return Curve({{0.0f, value, 0, 0}});
}

float Curve::Evaluate(float time) const {
    if (_keys.empty()) return 0.0f;
    // NaN compares false with every key and would run the search past the end.
    if (std::isnan(time)) return _keys.front().value;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // First key strictly after `time`; keys are few, so a linear scan would do, but stay
    // logarithmic for long curves.
    auto it = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& k1 = *it;
    const CurveKey& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const float t = (time - k0.time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace upshot
