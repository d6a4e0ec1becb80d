#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsJoint.h"
#include "platform/physics/Rigidbody.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace upshot {

namespace {

constexpr float kDefaultMargin = 0.04f;  // the physics library's usual collision margin
// Components of these kinds are told apart by their type alone, which holds while nothing
// derives from them.
static_assert(std::is_final_v<BoxCollider> && std::is_final_v<CapsuleCollider> &&
              std::is_final_v<HingeJoint> && std::is_final_v<Rigidbody>);
constexpr float kPi = 3.14159265358979f;

/// The active components of one engine, kept whether or not it has a world yet.
struct Registry {
    PhysicsWorld* world = nullptr;
    std::vector<Rigidbody*> bodies;
    std::vector<HingeJoint*> joints;
    bool Empty() const { return !world && bodies.empty() && joints.empty(); }
};

std::unordered_map<const Engine*, Registry>& Registries() {
    static std::unordered_map<const Engine*, Registry> registries;
    return registries;
}

/// One collider measured in the body's frame: centre and dimensions with the object's scale.
struct ColliderPart {
    bool isBox = true;
    Vec3 center{0};
    Vec3 halfExtents{0};  // box
    float radius = 0;     // capsule
    float cylinder = 0;   // capsule: length of the straight part
    int axis = 1;         // capsule
    float volume = 0;
};

void CollectParts(const GameObject& object, Vec3 scale, std::vector<ColliderPart>& parts) {
    const Vec3 size = glm::abs(scale);
    for (const auto& component : object.Components()) {
        // Both kinds are final: telling types apart is cheaper than a cast (every piece of a
        // burst is built).
        const Component& c = *component;
        if (typeid(c) == typeid(BoxCollider)) {
            auto* box = static_cast<const BoxCollider*>(&c);
            if (!box->Enabled()) continue;
            ColliderPart part;
            part.center = box->Center() * scale;
            part.halfExtents = glm::abs(box->Size()) * size * 0.5f;
            part.volume = 8 * part.halfExtents.x * part.halfExtents.y * part.halfExtents.z;
            parts.push_back(part);
        } else if (typeid(c) == typeid(CapsuleCollider)) {
            auto* capsule = static_cast<const CapsuleCollider*>(&c);
            if (!capsule->Enabled()) continue;
            ColliderPart part;
            part.isBox = false;
            part.axis = capsule->Direction();
            part.center = capsule->Center() * scale;
            const int a1 = (part.axis + 1) % 3, a2 = (part.axis + 2) % 3;
            part.radius = std::fabs(capsule->Radius()) * std::max(size[a1], size[a2]);
            const float height = std::fabs(capsule->Height()) * size[part.axis];
            part.cylinder = std::max(0.0f, height - 2 * part.radius);
            const float r = part.radius;
            part.volume = kPi * r * r * part.cylinder + 4.0f / 3.0f * kPi * r * r * r;
            parts.push_back(part);
        }
    }
}

Vec3 CenterOf(const std::vector<ColliderPart>& parts) {
    if (parts.empty()) return Vec3(0);
    float volume = 0;
    Vec3 weighted(0), sum(0);
    for (const ColliderPart& p : parts) {
        volume += p.volume;
        weighted += p.center * p.volume;
        sum += p.center;
    }
    // Flat colliders have no volume to weigh with; their plain mean serves.
    return volume > 0 ? weighted / volume : sum / float(parts.size());
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderPart& part) {
    if (part.isBox) {
        auto box = std::make_unique<btBoxShape>(ToBullet(part.halfExtents));
        // The margin lies inside the box; a small box needs a smaller one to keep its size.
        const float smallest =
            std::min({part.halfExtents.x, part.halfExtents.y, part.halfExtents.z});
        if (smallest < 4 * kDefaultMargin) box->setMargin(0.25f * smallest);
        return box;
    }
    if (part.cylinder <= 0) return std::make_unique<btSphereShape>(part.radius);
    switch (part.axis) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(part.radius, part.cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(part.radius, part.cylinder);
        default:
            return std::make_unique<btCapsuleShape>(part.radius, part.cylinder);
    }
}

/// Diagonal inertia of the compound about its origin: each child's own inertia for its share of
/// the mass, moved to the centre of mass with the parallel-axis rule.
btVector3 CompoundInertia(const PhysicsBody& record, float mass) {
    if (record.childShapes.empty()) return btVector3(1, 1, 1) * (mass / 6);  // a unit cube's
    btVector3 total(0, 0, 0);
    for (size_t i = 0; i < record.childShapes.size(); ++i) {
        const float m = mass * record.childMassShares[i];
        btVector3 own(0, 0, 0);
        record.childShapes[i]->calculateLocalInertia(m, own);
        const btVector3 d2 = record.childOffsets[i] * record.childOffsets[i];
        total += own + m * btVector3(d2.y() + d2.z(), d2.x() + d2.z(), d2.x() + d2.y());
    }
    return total;
}

btTransform BodyPose(Vec3 position, Quat rotation, Vec3 centerOfMass) {
    return btTransform(ToBullet(rotation), ToBullet(position + rotation * centerOfMass));
}

/// The library's own group and mask test, then the bodies' collision groups: two bodies of the
/// same nonzero group never become a pair, so they cost no contact test and no solver work.
struct GroupFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const int groupA =
            static_cast<const btCollisionObject*>(a->m_clientObject)->getUserIndex2();
        const int groupB =
            static_cast<const btCollisionObject*>(b->m_clientObject)->getUserIndex2();
        return groupA == 0 || groupA != groupB;
    }
};

/// The library's world without the parts this engine never uses, which it would still pay for
/// every body and step: the library's damping (drag is applied by PushState with the engine's
/// rule, so every body's damping is 0 and multiplying by 1 is all it would do), and continuous
/// collision detection (no body sets a motion threshold for it): neither the swept pose it
/// predicts for every body nor the predictive contacts are made, and the bounds a body is
/// tested with are those of where it stands.
class DiscreteWorld final : public btDiscreteDynamicsWorld {
public:
    DiscreteWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
        getDispatchInfo().m_useContinuous = false;
    }

protected:
    void predictUnconstraintMotion(btScalar) override {}
    void createPredictiveContacts(btScalar) override {}
};

}  // namespace

#ifdef __EMSCRIPTEN__
/// The bodies of every engine's world that the physics steps (the page's benchmark reads it
/// after each frame: whether debris flies in it).
extern "C" EMSCRIPTEN_KEEPALIVE int upshot_web_physics_bodies() {
    size_t bodies = 0;
    for (const auto& [engine, registry] : Registries())
        if (registry.world) bodies += registry.bodies.size();
    return int(bodies);
}
#endif

Vec3 ColliderCenterOfMass(const GameObject& object, Vec3 scale) {
    std::vector<ColliderPart> parts;
    CollectParts(object, scale, parts);
    return CenterOf(parts);
}

void ApplyMass(PhysicsBody& record, float mass) {
    record.body->setMassProps(mass, CompoundInertia(record, mass));
    record.body->updateInertiaTensor();
}

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DiscreteWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btEmptyShape emptyShape;  // for bodies without colliders
    GroupFilter groupFilter;
    std::vector<std::unique_ptr<PhysicsBody>> bodies;
    std::vector<std::unique_ptr<PhysicsJoint>> joints;
};

// --- registration -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine) {
    auto& registries = Registries();
    if (auto it = registries.find(&engine); it != registries.end() && it->second.world)
        throw std::logic_error("PhysicsWorld: this engine already has a physics world");
    _impl = std::make_unique<Impl>();
    _impl->world.setGravity(btVector3(0, -9.81f, 0));
    _impl->world.getPairCache()->setOverlapFilterCallback(&_impl->groupFilter);
    // Moved bodies are tested against each other once a step, all together, not each against
    // the whole tree as it moves: debris moves every body every step.
    _impl->broadphase.m_deferedcollide = true;
    // The touching bodies are solved as one group, not sorted into their islands first: a
    // burst is a heap of small islands that come and go every step. Islands still fall asleep
    // apart.
    _impl->world.getSimulationIslandManager()->setSplitIslands(false);
    registries[&engine].world = this;
    engine.AddSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    _engine.RemoveSystem(this);
    while (!_impl->joints.empty()) FreeJoint(*_impl->joints.back());
    while (!_impl->bodies.empty()) FreeBody(*_impl->bodies.back(), true);
    auto& registries = Registries();
    auto it = registries.find(&_engine);
    it->second.world = nullptr;
    if (it->second.Empty()) registries.erase(it);
}

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) {
    auto& registries = Registries();
    auto it = registries.find(&engine);
    return it == registries.end() ? nullptr : it->second.world;
}

void PhysicsWorld::Register(Rigidbody& body) {
    if (body._registeredWith) return;
    const Engine* engine = &body.GetGameObject().GetEngine();
    Registry& registry = Registries()[engine];
    body._registeredWith = engine;
    body._registryIndex = registry.bodies.size();
    registry.bodies.push_back(&body);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    if (!body._registeredWith) return;
    auto& registries = Registries();
    auto it = registries.find(body._registeredWith);
    Registry& registry = it->second;
    if (body._body && registry.world) registry.world->FreeBody(*body._body, false);
    auto& list = registry.bodies;
    list[body._registryIndex] = list.back();
    list[body._registryIndex]->_registryIndex = body._registryIndex;
    list.pop_back();
    body._registeredWith = nullptr;
    if (registry.Empty()) registries.erase(it);
}

void PhysicsWorld::Register(HingeJoint& joint) {
    if (joint._registeredWith) return;
    const Engine* engine = &joint.GetGameObject().GetEngine();
    Registry& registry = Registries()[engine];
    joint._registeredWith = engine;
    joint._registryIndex = registry.joints.size();
    registry.joints.push_back(&joint);
}

void PhysicsWorld::Unregister(HingeJoint& joint) {
    if (!joint._registeredWith) return;
    auto& registries = Registries();
    auto it = registries.find(joint._registeredWith);
    Registry& registry = it->second;
    if (joint._joint && registry.world) registry.world->FreeJoint(*joint._joint);
    auto& list = registry.joints;
    list[joint._registryIndex] = list.back();
    list[joint._registryIndex]->_registryIndex = joint._registryIndex;
    list.pop_back();
    joint._registeredWith = nullptr;
    if (registry.Empty()) registries.erase(it);
}

// --- bodies -----------------------------------------------------------------------------------

void PhysicsWorld::BuildBody(Rigidbody& rb) {
    auto record = std::make_unique<PhysicsBody>();
    record->owner = &rb;
    const Transform& t = rb.GetTransform();
    const Vec3 position = t.Position();
    const Quat rotation = t.Rotation();

    std::vector<ColliderPart> parts;
    CollectParts(rb.GetGameObject(), t.LossyScale(), parts);
    const Vec3 centerOfMass = CenterOf(parts);
    btCollisionShape* shape = &_impl->emptyShape;
    if (!parts.empty()) {
        float volume = 0;
        for (const ColliderPart& p : parts) volume += p.volume;
        for (const ColliderPart& p : parts) {
            record->childShapes.push_back(MakeShape(p));
            record->childOffsets.push_back(ToBullet(p.center - centerOfMass));
            record->childMassShares.push_back(volume > 0 ? p.volume / volume
                                                         : 1.0f / float(parts.size()));
        }
        if (parts.size() == 1) {
            // Its centre is the centre of mass: no compound needed, which keeps contacts cheap.
            shape = record->childShapes[0].get();
        } else {
            record->compound = std::make_unique<btCompoundShape>(false, int(parts.size()));
            for (size_t i = 0; i < parts.size(); ++i)
                record->compound->addChildShape(
                    btTransform(btQuaternion::getIdentity(), record->childOffsets[i]),
                    record->childShapes[i].get());
            shape = record->compound.get();
        }
    }
    record->centerOfMass = centerOfMass;

    const float mass = rb._isKinematic ? 0.0f : rb._mass;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape,
                                                  CompoundInertia(*record, mass));
    info.m_startWorldTransform = BodyPose(position, rotation, centerOfMass);
    // Drag is applied by PushState with the engine's rule, not by the library's damping.
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    record->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *record->body;
    body.setUserIndex2(int(rb._collisionGroup));
    // A free body keeps its spin, as in most game engines: the library's gyroscopic term (a
    // tumbling box's wobble about its axes) costs a solve per body and step and shows nothing
    // on pieces this small and short-lived.
    body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    if (rb._isKinematic) {
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    if (!rb._useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    _impl->world.addRigidBody(&body);
    if (!rb._isKinematic) {
        body.setLinearVelocity(ToBullet(rb._velocity));
        body.setAngularVelocity(ToBullet(rb._angularVelocity));
    }

    record->syncedPosition = position;
    record->syncedRotation = rotation;
    record->index = _impl->bodies.size();
    rb._body = record.get();
    rb._rebuild = false;
    _impl->bodies.push_back(std::move(record));
}

void PhysicsWorld::FreeBody(PhysicsBody& record, bool keepVelocity) {
    while (!record.joints.empty()) FreeJoint(*record.joints.back());
    Rigidbody& rb = *record.owner;
    if (keepVelocity) {
        rb._velocity = FromBullet(record.body->getLinearVelocity());
        rb._angularVelocity = FromBullet(record.body->getAngularVelocity());
    }
    _impl->world.removeRigidBody(record.body.get());
    rb._body = nullptr;
    auto& bodies = _impl->bodies;
    const size_t index = record.index;
    if (index + 1 != bodies.size()) {
        std::swap(bodies[index], bodies.back());
        bodies[index]->index = index;
    }
    bodies.pop_back();  // frees the body, then its shapes
}

void PhysicsWorld::Teleport(Rigidbody& rb, PhysicsBody& record, Vec3 position, Quat rotation) {
    btRigidBody& body = *record.body;
    record.syncedPosition = position;
    record.syncedRotation = rotation;
    const btTransform pose = BodyPose(position, rotation, record.centerOfMass);
    body.setWorldTransform(pose);
    if (!rb._isKinematic) {
        // Game code moved a dynamic body: teleport it, keeping its velocity.
        body.setInterpolationWorldTransform(pose);
        body.updateInertiaTensor();
        body.activate(true);
    }
}

/// The world frames of the parents of the objects being placed, kept for a step. The pieces of
/// a burst share one, and working out a parent's world matrix and its inverse was most of
/// placing a piece; the bodies of several bursts come in no order, so a few parents are kept.
struct PhysicsWorld::ParentFrame {
    struct Frame {
        const Transform* parent = nullptr;
        Mat4 toWorld{1}, fromWorld{1};
        Quat inverseRotation{1, 0, 0, 0};
        bool inverted = false;  // fromWorld and inverseRotation are worked out
    };
    static constexpr size_t kKept = 32;
    Frame frames[kKept];

    /// The frame of `p`; with `inverse`, its inverse matrices too.
    const Frame& Use(const Transform& p, bool inverse) {
        Frame& f = frames[(reinterpret_cast<uintptr_t>(&p) / alignof(Transform)) % kKept];
        if (f.parent != &p) {
            f.parent = &p;
            // As Transform::Position and SetPosition work them out, so the result is the same.
            f.toWorld = p.LocalToWorldMatrix();
            f.inverted = false;
        }
        if (inverse && !f.inverted) {
            f.fromWorld = glm::inverse(f.toWorld);
            f.inverseRotation = glm::inverse(p.Rotation());
            f.inverted = true;
        }
        return f;
    }
    /// An object that is a parent moved: every frame below it may have changed.
    void Forget() {
        for (Frame& f : frames) f.parent = nullptr;
    }
};

void PhysicsWorld::PushState(Rigidbody& rb, float dt, float fixedDt, bool lookForMoves,
                             ParentFrame& frame) {
    PhysicsBody& record = *rb._body;
    btRigidBody& body = *record.body;
    if (lookForMoves || rb._isKinematic) {
        const Transform& t = rb.GetTransform();
        // Transform::Position's own sum, the parent's matrix worked out once for its children.
        const Transform* parent = t.Parent();
        const Vec3 position =
            parent ? TransformPoint(frame.Use(*parent, false).toWorld, t.LocalPosition())
                   : t.LocalPosition();
        const Quat rotation = t.Rotation();
        if (position != record.syncedPosition || rotation != record.syncedRotation)
            Teleport(rb, record, position, rotation);
    }
    if (rb._isKinematic) {
        rb._pending = {};
        return;
    }

    if (body.isActive()) {
        if (rb._drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1 + rb._drag * dt));
        if (rb._angularDrag > 0)
            body.setAngularVelocity(body.getAngularVelocity() / (1 + rb._angularDrag * dt));
    }

    if (rb._pending.any) {
        const Rigidbody::Pending& p = rb._pending;
        body.setLinearVelocity(body.getLinearVelocity() +
                               ToBullet(p.impulse * body.getInvMass() + p.velocityChange));
        // A force acts for the step it was queued for: over a longer step, the same push.
        const float share = dt == fixedDt ? 1.0f : fixedDt / dt;
        const Vec3 force = p.force + p.acceleration * rb._mass;
        body.applyCentralForce(ToBullet(share == 1.0f ? force : force * share));
        const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
        body.setAngularVelocity(body.getAngularVelocity() +
                                invInertia * ToBullet(p.angularImpulse) +
                                ToBullet(p.angularVelocityChange));
        btVector3 torque = ToBullet(p.torque);
        if (p.angularAcceleration != Vec3(0)) {
            // Torque = world inertia × angular acceleration, the inertia rotated from the body's
            // principal frame.
            const btMatrix3x3& basis = body.getWorldTransform().getBasis();
            const btVector3 inv = body.getInvInertiaDiagLocal();
            const btVector3 diag(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0,
                                 inv.z() != 0 ? 1 / inv.z() : 0);
            torque += basis.scaled(diag) * basis.transpose() * ToBullet(p.angularAcceleration);
        }
        body.applyTorque(share == 1.0f ? torque : torque * share);
        body.activate(true);
        rb._pending = {};
    }
    record.activeBeforeStep = body.isActive();
}

void PhysicsWorld::PullState(PhysicsBody& record, ParentFrame& frame) {
    Rigidbody& rb = *record.owner;
    if (rb._isKinematic) return;
    btRigidBody& body = *record.body;
    const bool moved = record.movedUnplaced || record.activeBeforeStep || body.isActive();
    record.movedUnplaced = false;
    if (!moved) return;
    const btTransform& pose = body.getWorldTransform();
    const Quat rotation = FromBullet(pose.getRotation());
    const Vec3 position = FromBullet(pose.getOrigin()) - rotation * record.centerOfMass;
    Transform& t = rb.GetTransform();
    // Read back, so that only a change by game code counts as a move at the next step.
    if (const Transform* parent = t.Parent()) {
        const ParentFrame::Frame& f = frame.Use(*parent, true);
        t.SetLocalPosition(TransformPoint(f.fromWorld, position));
        t.SetLocalRotation(f.inverseRotation * rotation);
        record.syncedPosition = TransformPoint(f.toWorld, t.LocalPosition());
    } else {
        t.SetPosition(position);
        t.SetRotation(rotation);
        record.syncedPosition = t.Position();
    }
    record.syncedRotation = t.Rotation();
    // An object with children may be the parent of the next one: its frame has just moved.
    if (!t.Children().empty()) frame.Forget();
}

// --- joints -----------------------------------------------------------------------------------

void PhysicsWorld::BuildJoint(HingeJoint& hinge) {
    Rigidbody* a = hinge.GetGameObject().GetComponent<Rigidbody>();
    if (!a || !a->_body) return;  // a hinge needs a body of its own
    Rigidbody* b = hinge._connectedBody.Get();
    if (b == a) b = nullptr;
    if (b && !b->_body) return;  // waits until the connected body is simulated

    btRigidBody& bodyA = *a->_body->body;
    const btTransform& poseA = bodyA.getWorldTransform();
    const btVector3 pivotA =
        ToBullet(hinge._anchor * a->GetTransform().LossyScale() - a->_body->centerOfMass);
    const float axisLength = glm::length(hinge._axis);
    const btVector3 axisA =
        axisLength > 1e-6f ? ToBullet(hinge._axis / axisLength) : btVector3(1, 0, 0);
    const btVector3 worldAnchor = poseA * pivotA;

    std::unique_ptr<btHingeConstraint> constraint;
    if (b) {
        btRigidBody& bodyB = *b->_body->body;
        const btTransform& poseB = bodyB.getWorldTransform();
        const Vec3 scaleB = b->GetTransform().LossyScale();
        btVector3 pivotB;
        if (hinge._autoConfigureConnectedAnchor) {
            pivotB = poseB.inverse() * worldAnchor;
            const Vec3 local = FromBullet(pivotB) + b->_body->centerOfMass;
            hinge._connectedAnchor =
                Vec3(scaleB.x != 0 ? local.x / scaleB.x : 0, scaleB.y != 0 ? local.y / scaleB.y : 0,
                     scaleB.z != 0 ? local.z / scaleB.z : 0);
        } else {
            pivotB = ToBullet(hinge._connectedAnchor * scaleB - b->_body->centerOfMass);
        }
        const btVector3 axisB = poseB.getBasis().transpose() * (poseA.getBasis() * axisA);
        constraint =
            std::make_unique<btHingeConstraint>(bodyA, bodyB, pivotA, pivotB, axisA, axisB);
        bodyB.activate(true);
    } else {
        constraint = std::make_unique<btHingeConstraint>(bodyA, pivotA, axisA);
        if (hinge._autoConfigureConnectedAnchor) {
            hinge._connectedAnchor = FromBullet(worldAnchor);
        } else {
            btTransform frameB = constraint->getBFrame();
            frameB.setOrigin(ToBullet(hinge._connectedAnchor));
            constraint->setFrames(constraint->getAFrame(), frameB);
        }
    }
    if (hinge._useLimits)
        constraint->setLimit(glm::radians(hinge._limits.Min), glm::radians(hinge._limits.Max));
    bodyA.activate(true);
    // Hinged bodies do not collide with each other.
    _impl->world.addConstraint(constraint.get(), true);

    auto record = std::make_unique<PhysicsJoint>();
    record->owner = &hinge;
    record->constraint = std::move(constraint);
    record->bodyA = a->_body;
    record->bodyB = b ? b->_body : nullptr;
    record->index = _impl->joints.size();
    a->_body->joints.push_back(record.get());
    if (b) b->_body->joints.push_back(record.get());
    hinge._joint = record.get();
    hinge._rebuild = false;
    _impl->joints.push_back(std::move(record));
}

void PhysicsWorld::FreeJoint(PhysicsJoint& record) {
    _impl->world.removeConstraint(record.constraint.get());
    for (PhysicsBody* body : {record.bodyA, record.bodyB}) {
        if (!body) continue;
        auto& list = body->joints;
        list.erase(std::remove(list.begin(), list.end(), &record), list.end());
    }
    record.owner->_joint = nullptr;
    auto& joints = _impl->joints;
    const size_t index = record.index;
    if (index + 1 != joints.size()) {
        std::swap(joints[index], joints.back());
        joints[index]->index = index;
    }
    joints.pop_back();
}

// --- the step ---------------------------------------------------------------------------------

void PhysicsWorld::FixedTick(float dt) {
    FixedStep(dt, 1, 1);
}

void PhysicsWorld::FixedStep(float dt, int step, int steps) {
    if (step <= 1) {
        _owed = 0;
        _simulated = 0;
    }
    // How many simulated steps the frame's time takes; the fixed steps themselves unless the
    // world may take longer ones. A hair under a whole number counts as it (the frame's time is
    // a sum of floats).
    int worldSteps = steps;
    if (_longestStep > dt && steps > 1) {
        const double frame = double(dt) * steps;
        worldSteps = std::clamp(int(std::ceil(frame / double(_longestStep) - 1e-4)), 1, steps);
    }
    if (worldSteps == steps) {
        Simulate(dt, dt, step >= steps);
        return;
    }
    // Spread over the frame: by its step `step`, step * worldSteps / steps of them are done.
    _owed += dt;
    if (_simulated >= step * worldSteps / steps) return;
    _simulated++;
    Simulate(std::exchange(_owed, 0.0f), dt, step >= steps);
}

void PhysicsWorld::Simulate(float dt, float fixedDt, bool lastOfFrame) {
    Registry& registry = Registries()[&_engine];
    // Objects are only moved by game code once they stand where the world placed them.
    const bool lookForMoves = _objectsPlaced;
    ParentFrame frame;
    for (Rigidbody* rb : registry.bodies) {
        if (rb->_body && rb->_rebuild) FreeBody(*rb->_body, true);
        if (!rb->_body) BuildBody(*rb);
        PushState(*rb, dt, fixedDt, lookForMoves, frame);
    }
    // After the bodies, so a hinge and its connected body can both be new this step.
    for (HingeJoint* hinge : registry.joints) {
        if (hinge->_joint && hinge->_rebuild) FreeJoint(*hinge->_joint);
        if (!hinge->_joint) BuildJoint(*hinge);
    }
    // No sub-steps: the engine already divides time into fixed steps.
    _impl->world.stepSimulation(dt, 0);
    _objectsPlaced = lastOfFrame;
    if (lastOfFrame) {
        // The parents stand where they stood for PushState: their frames serve again.
        for (auto& record : _impl->bodies) PullState(*record, frame);
        return;
    }
    for (auto& record : _impl->bodies)
        if (!record->owner->_isKinematic && (record->activeBeforeStep || record->body->isActive()))
            record->movedUnplaced = true;
}

void PhysicsWorld::OnObjectDestroyed(GameObject& object) {
    // Normally already done when the components were disabled on the way out. Every object
    // destroyed passes here: both kinds are final, so telling types apart is enough.
    for (const auto& component : object.Components()) {
        Component& c = *component;
        if (typeid(c) == typeid(HingeJoint)) {
            if (auto* hinge = static_cast<HingeJoint*>(&c); hinge->_joint)
                FreeJoint(*hinge->_joint);
        } else if (typeid(c) == typeid(Rigidbody)) {
            if (auto* rb = static_cast<Rigidbody*>(&c); rb->_body) FreeBody(*rb->_body, false);
        }
    }
}

// --- queries ----------------------------------------------------------------------------------

Vec3 PhysicsWorld::Gravity() const {
    return FromBullet(_impl->world.getGravity());
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    _impl->world.setGravity(ToBullet(gravity));
    for (auto& record : _impl->bodies) record->body->activate(true);
}

size_t PhysicsWorld::BodyCount() const {
    return _impl->bodies.size();
}

size_t PhysicsWorld::ConstraintCount() const {
    return _impl->joints.size();
}

btRigidBody* PhysicsWorld::FindBody(const Rigidbody& body) const {
    return body._body && body._registeredWith == &_engine ? body._body->body.get() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::BulletWorld() const {
    return _impl->world;
}

}  // namespace upshot
