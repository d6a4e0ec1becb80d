#include "platform/Curve.h"

#include <algorithm>
#include <cmath>

namespace upshot {

Curve::Curve(std::vector<CurveKey> keys) : _keys(std::move(keys)) {
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.Time < b.Time; });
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
    if (std::isnan(time)) return _keys.front().Value;
    if (time <= _keys.front().Time) return _keys.front().Value;
    if (time >= _keys.back().Time) return _keys.back().Value;
    // First key strictly after `time`; keys are few, so a linear scan would do, but stay
    // logarithmic for long curves.
    auto it = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const CurveKey& k) { return t < k.Time; });
    const CurveKey& k1 = *it;
    const CurveKey& k0 = *(it - 1);
    const float dt = k1.Time - k0.Time;
    if (dt <= 0.0f) return k1.Value;
    if (std::isinf(k0.OutTangent) || std::isinf(k1.InTangent)) return k0.Value;
    const float t = (time - k0.Time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return h00 * k0.Value + h10 * dt * k0.OutTangent + h01 * k1.Value + h11 * dt * k1.InTangent;
}

}  // namespace upshot
