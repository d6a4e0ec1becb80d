#pragma once
/// A designer-authored keyframed curve: cubic Hermite segments between keys, each key with its own
/// in and out tangents (slopes per unit time). Before the first key and after the last the curve
/// holds the end value. An infinite tangent makes a step.

#include <vector>

namespace upshot {

struct CurveKey {
    float Time = 0;
    float Value = 0;
    float InTangent = 0;   ///< slope arriving at the key
    float OutTangent = 0;  ///< slope leaving the key
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    /// A straight line from (t0, v0) to (t1, v1).
    static Curve Linear(float t0, float v0, float t1, float v1);
    /// A curve that is `value` everywhere.
    static Curve Constant(float value);

    /// The value at `time`. An empty curve is 0 everywhere; a NaN time gives the first value.
    float Evaluate(float time) const;

    const std::vector<CurveKey>& Keys() const { return _keys; }
    bool Empty() const { return _keys.empty(); }

private:
    std::vector<CurveKey> _keys;  // sorted by time
};

}  // namespace upshot
