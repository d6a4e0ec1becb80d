#include "effects/SpringSimulator3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Engine.h"

namespace upshot {

void SpringSimulator3D::Spring::SetCoefficients(float damping, float mass, float stiffness) {
    _damping = damping;
    _mass = mass;
    _stiffness = stiffness;
}

float SpringSimulator3D::Spring::Evaluate(float dt) {
    if (_firstEvaluationPending) {
        _currentValue = _startValue;
        _currentVelocity = _initialVelocity;
        _firstEvaluationPending = false;
    }
    // An infinite frame would never finish its sub-steps; NaN makes none either way.
    if (!std::isfinite(dt)) return _currentValue;
    const float n = std::ceil(dt / kStepSize);
    if (!(n > 0.0f)) return _currentValue;
    // An integer counter: a float one stops counting past 2^24 sub-steps. The clamp only keeps
    // the conversion defined for absurd frame lengths.
    const auto count = static_cast<uint64_t>(std::min(double(n), 9.0e18));
    for (uint64_t i = 0; i < count; ++i) {
        const float h = (i + 1 == count) ? dt - kStepSize * (n - 1.0f) : kStepSize;
        const float acceleration =
            (-_stiffness * (_currentValue - _endValue) - _damping * _currentVelocity) / _mass;
        _currentVelocity += h * acceleration;
        // The new velocity moves the value: semi-implicit Euler, stable at this step size.
        _currentValue += h * _currentVelocity;
    }
    return _currentValue;
}

Vec3 SpringSimulator3D::Velocity() const {
    return {_springs[0].CurrentVelocity(), _springs[1].CurrentVelocity(),
            _springs[2].CurrentVelocity()};
}

void SpringSimulator3D::Simulate() {
    Simulate(Engine::Current().Time().DeltaTime);
}

void SpringSimulator3D::Simulate(float dt) {
    if (!_isActive) return;
    for (int i = 0; i < 3; ++i) {
        Spring& spring = _springs[size_t(i)];
        spring.SetCoefficients(damping, mass, stiffness);
        _value[i] = spring.Evaluate(dt);
    }
    // Values only, not velocities: a wobble passing through zero on every axis at once freezes.
    const bool atRest = std::all_of(_springs.begin(), _springs.end(), [](const Spring& s) {
        return std::fabs(s.CurrentValue()) <= kRestThreshold;
    });
    if (atRest) _isActive = false;
}

void SpringSimulator3D::UpdateEndValue(Vec3 end) {
    _isActive = true;
    for (int i = 0; i < 3; ++i) _springs[size_t(i)].SetEndValue(end[i]);
}

void SpringSimulator3D::AddVelocity(Vec3 velocity) {
    _isActive = true;
    for (int i = 0; i < 3; ++i) _springs[size_t(i)].AddVelocity(velocity[i]);
}

}  // namespace upshot
