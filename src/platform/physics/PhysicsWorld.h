#pragma once
/// The rigid-body simulation of one engine: a frame system that steps the physics library once
/// per fixed step, builds a simulated body for every active `Rigidbody` (shaped by the colliders
/// on its object) and a constraint for every active `HingeJoint`, and moves the scene objects
/// with their bodies. Create it after the engine and destroy it before (it registers itself):
///
///     upshot::Engine engine;
///     upshot::PhysicsWorld physics(engine);
///
/// The world is empty apart from the bodies: there is no ground. Collisions are found where the
/// bodies stand after each step (no continuous detection: a body that crosses another within one
/// step passes through it), once a step for all moved bodies together.

#include <cstddef>
#include <memory>

#include "platform/Engine.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace upshot {

class Rigidbody;
class HingeJoint;
struct PhysicsBody;
struct PhysicsJoint;

class PhysicsWorld final : public FrameSystem {
public:
    /// Registers with `engine`; throws std::logic_error if the engine already has a world.
    explicit PhysicsWorld(Engine& engine);
    /// Frees every simulated body, shape and constraint and unregisters from the engine.
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of `engine`, or nullptr.
    static PhysicsWorld* Of(const Engine& engine);

    /// m/s²; (0, -9.81, 0) unless set.
    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    /// The longest step the world simulates when a frame runs several fixed steps (a late
    /// frame): their time is simulated in as few steps of at most `seconds` as it takes, which
    /// costs less and moves the bodies less precisely. 0 (unless set), or no longer than the
    /// fixed step: every fixed step is simulated by itself, and the poses are the same whatever
    /// the frames' lengths. A force queued for a step acts for one fixed step's time either
    /// way; an impulse is the same. Negative values count as 0.
    void SetLongestStep(float seconds) { _longestStep = seconds > 0 ? seconds : 0; }
    float LongestStep() const { return _longestStep; }

    /// One physics step of `dt` seconds: build what is missing, push kinematic transforms and
    /// queued forces, step, then move the objects of the dynamic bodies.
    void FixedTick(float dt) override;
    /// Fixed step `step` of the frame's `steps`. Steps taken together (see SetLongestStep) are
    /// simulated at the last of them. A step with another after it in the frame leaves the
    /// objects where they are: the last moves them where their bodies ended (no game code sees
    /// them in between, and the simulation is the same either way).
    void FixedStep(float dt, int step, int steps) override;
    void OnObjectDestroyed(GameObject& object) override;

    // --- queries for tests and tools ----------------------------------------------------------
    /// Simulated bodies alive in the world.
    size_t BodyCount() const;
    /// Simulated hinge constraints alive in the world.
    size_t ConstraintCount() const;
    /// The simulated body of `body`, or nullptr before the world has built it.
    btRigidBody* FindBody(const Rigidbody& body) const;
    /// The physics library's world, for inspection.
    btDiscreteDynamicsWorld& BulletWorld() const;

private:
    friend class Rigidbody;
    friend class HingeJoint;
    struct Impl;

    // The components register while they are active, whether or not a world exists yet, so a
    // world made after the scene still finds them.
    static void Register(Rigidbody& body);
    static void Unregister(Rigidbody& body);
    static void Register(HingeJoint& joint);
    static void Unregister(HingeJoint& joint);

    void BuildBody(Rigidbody& body);
    /// With `keepVelocity` the component keeps the body's velocities for the next build.
    void FreeBody(PhysicsBody& record, bool keepVelocity);
    void BuildJoint(HingeJoint& joint);
    void FreeJoint(PhysicsJoint& record);
    /// One step of the simulation of `dt` seconds standing for fixed steps of `fixedDt`;
    /// `lastOfFrame` places the objects after it.
    void Simulate(float dt, float fixedDt, bool lastOfFrame);
    struct ParentFrame;
    /// Game code to the simulation: teleports (when `lookForMoves`: objects may have been moved
    /// since the world last placed them), kinematic poses, drag, queued forces (a force for one
    /// fixed step of `fixedDt` seconds, whatever the step's length `dt`). `frame` keeps the
    /// last parent's world matrices for the next body.
    void PushState(Rigidbody& body, float dt, float fixedDt, bool lookForMoves, ParentFrame& frame);
    /// Places the body where game code put its object.
    void Teleport(Rigidbody& body, PhysicsBody& record, Vec3 position, Quat rotation);
    /// The simulation to the scene object of a dynamic body; `frame` keeps the last parent's
    /// world matrices for the next body.
    void PullState(PhysicsBody& record, ParentFrame& frame);

    Engine& _engine;
    std::unique_ptr<Impl> _impl;
    /// The objects stand where the last step left their bodies (false between the steps of a
    /// frame, whose objects are moved after its last).
    bool _objectsPlaced = true;
    float _longestStep = 0;
    /// Seconds of the frame's fixed steps not simulated yet (taken together with a later one).
    float _owed = 0;
    /// Steps simulated so far in the frame being stepped.
    int _simulated = 0;
};

}  // namespace upshot
