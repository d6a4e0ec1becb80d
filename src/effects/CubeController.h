#pragma once
/// The behaviour of every cube: steps the cube's wobble spring and drives its visible child with
/// it, and breaks the cube into flying debris on request.

#include "effects/ReducedMotion.h"
#include "effects/SpringSimulator3D.h"
#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

/// Which pieces of debris collide with each other (they collide with every other body).
enum class DebrisCollisions {
    All,         ///< every piece with every piece
    OtherCubes,  ///< a cube's own pieces pass through each other, not through other cubes'
    None,        ///< debris passes through debris
};

class CubeController final : public Cloneable<CubeController, Behaviour> {
public:
    ObjectHandle FracturedPrefab;       ///< the pre-broken model: pieces with bodies
    Handle<MeshRenderer> CubeRenderer;  ///< holds the cube's material
    ObjectHandle Child;                 ///< the visible child that wobbles
    float ExplosionForce = 1;
    float ExplosionRadius = 1;
    float ExplosionUpwardsModifier = 1;
    ::upshot::SpringSimulator3D SpringSimulator3D;
    /// Which debris pieces hit each other. The pieces of a cube start a hair apart, so when they
    /// collide each touches its neighbours from the first step: most of the debris's cost.
    DebrisCollisions PieceCollisions = DebrisCollisions::All;
    /// How much less the wobble and the debris move while the reduced-motion switch is on.
    ::upshot::ReducedMotion ReducedMotion;

    /// Replaces the cube by debris that flies apart and vanishes 4 seconds later; the cube is
    /// destroyed at the end of the frame. With reduced motion only `ReducedMotion.DebrisPieces`
    /// pieces fly, for `ReducedMotion.DebrisLifetime` seconds; the random numbers drawn are the
    /// same either way.
    void Fracture();

    /// The cube's current material, or null.
    MaterialRef Material() const;
    void SetMaterial(const MaterialRef& material);

    void RemapReferences(const ObjectRemap& map) override {
        FracturedPrefab.Remap(map);
        CubeRenderer.Remap(map);
        Child.Remap(map);
    }

protected:
    void Update() override;
};

}  // namespace upshot
