#pragma once
/// The camera: perspective or orthographic projection, and rays through screen points.

#include "platform/GameObject.h"

namespace upshot {

struct Ray {
    Vec3 Origin;
    Vec3 Direction;  ///< normalised
    Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

/// The plane of points p with Dot(normal, p) + distance = 0.
struct Plane {
    Vec3 Normal{0, 0, 1};
    float Distance = 0;
    Plane() = default;
    Plane(Vec3 n, float d) : Normal(glm::normalize(n)), Distance(d) {}
    /// Distance along the ray to the plane; false when the ray is parallel or the plane is
    /// behind the ray's origin.
    bool Raycast(const Ray& ray, float& enter) const;
};

class Camera final : public Cloneable<Camera> {
public:
    Camera();
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    ~Camera() override;

    bool Orthographic = false;
    float FieldOfView = 60;      ///< vertical, degrees
    float OrthographicSize = 5;  ///< half the view height in world units
    float NearClip = 0.1f;
    float FarClip = 100;
    Color BackgroundColor{0.1f, 0.1f, 0.12f, 1};
    bool IsMain = true;
    /// Draw the symbols of the materials of boxes that show symbols (the colour-blind aid).
    bool ShowSymbols = false;

    /// The first main camera of the current engine's objects (in the order of their slots, as
    /// Engine::FindComponent looks), or nullptr. Asked many times a frame (every piece of debris
    /// asks where it is seen), it looks through the cameras alone, not through every object.
    static Camera* Main();
    /// The same for the objects of `engine`.
    static Camera* MainOf(const Engine& engine);

    Mat4 ViewMatrix() const;
    /// The camera's own projection for a view of `aspect` (width over height).
    Mat4 ProjectionMatrix(float aspect) const;
    /// The projection for a view of `screenSize` pixels: the camera's own, and on a screen with
    /// an adaptive layout the same picture scaled and moved so that the board's rectangle lands
    /// where the layout puts the board.
    Mat4 ProjectionFor(Vec2 screenSize) const;
    /// A ray from the camera through a screen point in pixels (origin bottom left).
    Ray ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const;
    /// The screen point, in pixels, of a world position.
    Vec2 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
};

}  // namespace upshot
