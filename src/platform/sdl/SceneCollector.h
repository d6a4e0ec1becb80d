#pragma once
/// Gathers a frame's draw list from the scene: every mesh renderer as a box (world matrix times
/// its mesh scale), sprites sorted by sorting order, the particles, and the user interface laid
/// out from the 1080 x 1920 reference canvas. Only objects active in the hierarchy are drawn
/// (templates never are).

#include "platform/Engine.h"
#include "platform/UiCanvas.h"
#include "platform/sdl/DrawList.h"
#include "platform/sdl/FontAtlas.h"
#include "platform/sdl/ParticleSimulation.h"

namespace upshot::sdl {

/// Size of the reference canvas that user-interface rectangles are given in.
constexpr float kCanvasWidth = UiCanvas::ReferenceWidth, kCanvasHeight = UiCanvas::ReferenceHeight;

/// A user-interface element's centre and size in view pixels.
struct UiRect {
    Vec2 center{0, 0};
    Vec2 size{0, 0};
};

class SceneCollector {
public:
    /// `font` may be null or unloaded (labels are then skipped); `particles` may be null.
    SceneCollector(FontAtlas* font, ParticleSimulation* particles);

    /// Fills `out` with what `engine` shows in a view of `viewSize` pixels. The particle
    /// simulation is brought up to the engine's time first.
    void Collect(const Engine& engine, Vec2 viewSize, DrawList& out);

    /// Pixels per reference pixel for a view of `viewSize` (the canvas fits the view).
    static float CanvasScale(Vec2 viewSize);
    /// The rectangle of a user-interface object in a view of `viewSize` pixels.
    static UiRect RectOf(const GameObject& object, Vec2 viewSize);
    /// The product of the view-group opacities of an object and its ancestors.
    static float GroupAlpha(const GameObject& object);

private:
    void CollectParticles(const Mat4& cameraWorld, DrawList& out) const;

    FontAtlas* _font;
    ParticleSimulation* _particles;
};

}  // namespace upshot::sdl
