#pragma once
/// A three-axis damped spring (one independent one-dimensional spring per axis) stepped once per
/// frame; its value is the wobble offset of a cube's mesh around its rest place.

#include <array>

#include "platform/Math.h"

namespace upshot {

class SpringSimulator3D {
public:
    /// A one-dimensional damped spring integrated by semi-implicit Euler in fixed sub-steps.
    class Spring {
    public:
        /// Length of one integration sub-step in seconds.
        static constexpr float kStepSize = 1.0f / 60.0f;

        void SetCoefficients(float damping, float mass, float stiffness);
        /// Advances by `dt` seconds and returns the current value. The first call starts the
        /// spring from its start value and initial velocity, dropping earlier kicks.
        float Evaluate(float dt);
        void AddVelocity(float velocity) { _currentVelocity += velocity; }
        void SetEndValue(float value) { _endValue = value; }

        float CurrentValue() const { return _currentValue; }
        float CurrentVelocity() const { return _currentVelocity; }

    private:
        float _damping = 26.0f;
        float _mass = 1.0f;
        float _stiffness = 169.0f;
        float _startValue = 0.0f;
        float _initialVelocity = 0.0f;
        float _endValue = 0.0f;
        float _currentValue = 0.0f;
        float _currentVelocity = 0.0f;
        bool _firstEvaluationPending = true;
    };

    /// Values within this distance of zero on all three axes in one frame stop the record.
    static constexpr float kRestThreshold = 0.001f;

    SpringSimulator3D() = default;
    /// Only the reported value starts at `initialValue`; the springs still start from 0.
    explicit SpringSimulator3D(Vec3 initialValue) : _value(initialValue) {}

    /// The offset of the last evaluation.
    Vec3 Value() const { return _value; }
    /// The current velocities of the x, y and z springs.
    Vec3 Velocity() const;
    /// Whether Simulate still steps the springs.
    bool IsActive() const { return _isActive; }

    /// Advances by the current engine frame's duration (game time).
    void Simulate();
    /// Advances by `dt` seconds.
    void Simulate(float dt);
    /// Moves the rest position of the three springs; velocities are kept.
    void UpdateEndValue(Vec3 end);
    /// Kicks the three springs; a kick before the first Simulate is lost.
    void AddVelocity(Vec3 velocity);

    // Designer coefficients, shared by the three springs; the code never writes them.
    float damping = 26.0f;
    float mass = 1.0f;
    float stiffness = 169.0f;

private:
    Vec3 _value{0.0f, 0.0f, 0.0f};
    bool _isActive = true;
    std::array<Spring, 3> _springs{};
};

}  // namespace upshot
