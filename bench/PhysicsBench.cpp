// Cost of the rigid-body world under a cleared board's worth of debris: 64 cubes, each broken
// into 8 small boxes blown apart by an explosion and spun by a torque, as the cube fracture does.

#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kStepsPerLife = 240;  // the debris lives 4 seconds

/// A pre-broken cube: eight boxes of half the cube's size.
GameObject& MakeFracturedTemplate(Engine& engine) {
    GameObject& prefab = engine.CreateTemplate("Fractured");
    for (int i = 0; i < 8; ++i) {
        GameObject& piece = engine.CreateObject("piece", &prefab.GetTransform());
        piece.GetTransform().SetLocalPosition(
            Vec3(i & 1 ? 0.25f : -0.25f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.25f : -0.25f));
        piece.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
        piece.AddComponent<Rigidbody>();
    }
    return prefab;
}

/// Breaks `cubes` cubes of a block of cells eight wide; returns their roots.
std::vector<GameObject*> Fracture(Engine& engine, const GameObject& prefab, int cubes) {
    std::vector<GameObject*> roots;
    std::vector<Rigidbody*> pieces;
    for (int c = 0; c < cubes; ++c) {
        const Vec3 position(float(c % 8), float(c / 8), -0.5f);
        GameObject& root = engine.Instantiate(prefab, nullptr, position, Quat(1, 0, 0, 0));
        roots.push_back(&root);
        pieces.clear();
        root.GetComponentsInChildren(pieces);
        for (Rigidbody* rb : pieces) {
            rb->SetMass(Random::Range(0.5f, 1.5f));
            rb->SetDrag(Random::Range(0.0f, 1.0f));
            rb->AddExplosionForce(1, position, 1, 1, ForceMode::Impulse);
            rb->AddTorque(Vec3(Random::Range(-5.0f, 5.0f), Random::Range(-5.0f, 5.0f),
                               Random::Range(-5.0f, 5.0f)));
        }
    }
    return roots;
}

void Clear(Engine& engine, std::vector<GameObject*>& roots) {
    for (GameObject* root : roots) engine.DestroyImmediate(*root);
    roots.clear();
}

/// One fixed step of the world, averaged over the debris' whole life. The argument is the number
/// of broken cubes: 64 (a block of 8 × 8 cells, 512 touching pieces) and 8 (one cleared row).
void BM_PhysicsStepFlyingDebris(benchmark::State& state) {
    const int cubes = int(state.range(0));
    Random::InitState(7);
    Engine engine;
    PhysicsWorld world(engine);
    const GameObject& prefab = MakeFracturedTemplate(engine);
    std::vector<GameObject*> roots = Fracture(engine, prefab, cubes);
    int step = 0;
    for (auto _ : state) {
        world.FixedTick(kDt);
        if (++step == kStepsPerLife) {
            state.PauseTiming();
            Clear(engine, roots);
            roots = Fracture(engine, prefab, cubes);
            step = 0;
            state.ResumeTiming();
        }
    }
    state.counters["bodies"] = double(cubes * 8);
    Clear(engine, roots);
}
BENCHMARK(BM_PhysicsStepFlyingDebris)->Arg(64)->Arg(8)->Unit(benchmark::kMicrosecond);

/// Instantiating the 64 broken cubes and the first step, which builds their 512 bodies.
void BM_PhysicsFractureAndFirstStep(benchmark::State& state) {
    Random::InitState(7);
    Engine engine;
    PhysicsWorld world(engine);
    const GameObject& prefab = MakeFracturedTemplate(engine);
    for (auto _ : state) {
        std::vector<GameObject*> roots = Fracture(engine, prefab, 64);
        world.FixedTick(kDt);
        state.PauseTiming();
        Clear(engine, roots);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsFractureAndFirstStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace upshot
