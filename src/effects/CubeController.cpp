/*
 * Steps a wobble spring each frame and shows its value as the visible child's local position;
 * Fracture swaps the cube for a pre-broken model whose pieces take over its material. Each flying
 * piece gets a random mass, drag and torque plus a blast from the cube's position. The debris has
 * its own timed destruction, so it outlives the cube. While a game is being rebuilt no debris is
 * made, but the cube still goes.
 */
#include "effects/CubeController.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {

void CubeController::Update() {
    SpringSimulator3D.Simulate();
    // Reduced motion shrinks what is shown, not the spring: it settles at the same time.
    if (GameObject* child = Child.Get()) {
        const float scale = ReducedMotion::On() ? ReducedMotion.WobbleScale : 1.0f;
        child->GetTransform().SetLocalPosition(SpringSimulator3D.Value() * scale);
    }
}

MaterialRef CubeController::Material() const {
    MeshRenderer* r = CubeRenderer.Get();
    return r ? r->SharedMaterial : nullptr;
}

void CubeController::SetMaterial(const MaterialRef& material) {
    if (MeshRenderer* r = CubeRenderer.Get()) r->SharedMaterial = material;
}

namespace {

/// The collision group of the pieces of one fracture.
uint32_t CollisionGroupOf(DebrisCollisions collisions) {
    switch (collisions) {
        case DebrisCollisions::OtherCubes:
            return Rigidbody::NewCollisionGroup();
        case DebrisCollisions::None: {
            // Static, so the group is made once, on first use, and shared by every later fracture;
            // OtherCubes instead takes a new group on each call.
            static const uint32_t everyCube = Rigidbody::NewCollisionGroup();
            return everyCube;
        }
        case DebrisCollisions::All:
            break;
    }
    return 0;
}

}  // namespace

void CubeController::Fracture() {
    Engine& engine = GetGameObject().GetEngine();
    const MaterialRef material = Material();
    const Vec3 position = GetTransform().Position();

    // Whole quarter turns vary the break pattern while keeping it aligned to the axes: draws of 1,
    // 0 and 3 give 90, 0 and 270 degrees. They are drawn even when no debris follows.
    const int rx = EffectsRandom::Range(0, 4);
    const int ry = EffectsRandom::Range(0, 4);
    const int rz = EffectsRandom::Range(0, 4);
    const Quat rotation =
        QuatFromEulerDegrees(Vec3(90.0f * float(rx), 90.0f * float(ry), 90.0f * float(rz)));

    GameObject* prefab = FracturedPrefab.Get();
    GameManager* gm = GameManager::Instance();
    // A rebuilt game's debris would be seen by nobody: its bodies were most of a rebuild's work.
    if (prefab && !GameManager::Rebuilding()) {
        Transform* parent = nullptr;
        if (gm)
            if (GameObject* c = gm->InstancesContainer.Get()) parent = &c->GetTransform();
        GameObject& debris = engine.Instantiate(*prefab, parent, position, rotation);
        std::vector<MeshRenderer*> pieces;
        debris.GetComponentsInChildren(pieces, false);
        const GameConfiguration* config = gm ? gm->Configuration.get() : nullptr;
        const Vec2 massRange = config ? config->DebrisMassRange : Vec2(1, 1);
        const Vec2 dragRange = config ? config->DebrisDragRange : Vec2(0, 0);
        const bool reduced = ReducedMotion::On();
        const uint32_t group = CollisionGroupOf(PieceCollisions);
        const size_t count = pieces.size();
        // A negative DebrisPieces counts as 0, and a number above the model's piece count keeps
        // them all.
        const size_t kept =
            reduced ? std::min(count, size_t(std::max(ReducedMotion.DebrisPieces, 0))) : count;
        for (size_t i = 0; i < count; ++i) {
            MeshRenderer* piece = pieces[i];
            piece->SharedMaterial = material;
            Rigidbody* body = piece->GetGameObject().GetComponent<Rigidbody>();
            if (!body) continue;  // the data check requires a body on every piece
            // All five numbers are drawn before the piece may be dropped, so reduced motion uses
            // up the same draws as full motion.
            const float mass = EffectsRandom::Range(massRange.x, massRange.y);
            const float drag = EffectsRandom::Range(dragRange.x, dragRange.y);
            const float tx = EffectsRandom::Range(-5.0f, 5.0f);
            const float ty = EffectsRandom::Range(-5.0f, 5.0f);
            const float tz = EffectsRandom::Range(-5.0f, 5.0f);
            // The kept pieces spread evenly over the model: piece i is kept when the running
            // share i * kept / count steps up.
            if ((i + 1) * kept / count == i * kept / count) {
                // With 5 pieces and 2 kept, the share runs 0, 0, 0, 1, 1, 2, so pieces 2 and 4
                // stay.
                engine.DestroyImmediate(piece->GetGameObject());
                continue;
            }
            // Mass comes before the explosion, because the speed an impulse gives depends on it.
            body->SetMass(mass);
            body->SetDrag(drag);
            body->SetCollisionGroup(group);
            body->AddExplosionForce(ExplosionForce, GetTransform().Position(), ExplosionRadius,
                                    ExplosionUpwardsModifier, ForceMode::Impulse);
            body->AddTorque(Vec3(tx, ty, tz), ForceMode::Force);
        }
        engine.Destroy(debris, reduced ? ReducedMotion.DebrisLifetime : 4.0f);
    }
    engine.Destroy(GetGameObject());
}

}  // namespace upshot
