#include "platform/Camera.h"

#include <cmath>

#include "platform/Engine.h"

namespace upshot {

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float denom = glm::dot(ray.Direction, Normal);
    const float num = -glm::dot(ray.Origin, Normal) - Distance;
    if (std::fabs(denom) < 1e-8f) {
        enter = 0;
        return false;
    }
    enter = num / denom;
    return enter > 0;
}

Camera* Camera::Main() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    return e->FindComponent<Camera>(
        [](const Camera& c) { return c.IsMain && c.GetGameObject().ActiveInHierarchy(); });
}

Mat4 Camera::ViewMatrix() const {
    // Cameras look along their +z with +x to the right of the screen; the view space of the
    // projection looks down -z, hence the flip of z alone.
    const Transform& t = GetTransform();
    Mat4 world = glm::translate(Mat4(1), t.Position()) * glm::mat4_cast(t.Rotation());
    Mat4 flip = glm::scale(Mat4(1), Vec3(1, 1, -1));
    return glm::inverse(world * flip);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    if (Orthographic) {
        float h = OrthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, NearClip, FarClip);
    }
    return glm::perspective(glm::radians(FieldOfView), aspect, NearClip, FarClip);
}

Ray Camera::ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const {
    const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    const Mat4 inv = glm::inverse(ProjectionMatrix(aspect) * ViewMatrix());
    const Vec2 ndc(2.0f * pixel.x / screenSize.x - 1.0f, 2.0f * pixel.y / screenSize.y - 1.0f);
    Vec4 nearH = inv * Vec4(ndc, -1, 1);
    Vec4 farH = inv * Vec4(ndc, 1, 1);
    Vec3 nearP = Vec3(nearH) / nearH.w;
    Vec3 farP = Vec3(farH) / farH.w;
    return {nearP, glm::normalize(farP - nearP)};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
    const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    Vec4 clip = ProjectionMatrix(aspect) * ViewMatrix() * Vec4(world, 1);
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x + 1) * 0.5f * screenSize.x, (ndc.y + 1) * 0.5f * screenSize.y};
}

}  // namespace upshot
