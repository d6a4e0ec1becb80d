#include "platform/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {
/// Every camera that exists, of every engine, in no particular order. Never freed: an engine
/// kept in a static may outlive any other static.
std::vector<Camera*>& AllCameras() {
    static auto* cameras = new std::vector<Camera*>;
    return *cameras;
}
}  // namespace

Camera::Camera() {
    AllCameras().push_back(this);
}

Camera::Camera(const Camera& other) : Cloneable(other) {
    AllCameras().push_back(this);
}

Camera::~Camera() {
    auto& cameras = AllCameras();
    cameras.erase(std::find(cameras.begin(), cameras.end(), this));
}

Camera* Camera::Main() {
    const Engine* e = Engine::CurrentOrNull();
    return e ? MainOf(*e) : nullptr;
}

Camera* Camera::MainOf(const Engine& engine) {
    const Engine* e = &engine;
    // The one FindComponent would find first: the lowest slot, then the first on its object.
    Camera* best = nullptr;
    uint32_t bestSlot = 0;
    size_t bestIndex = 0;
    for (Camera* c : AllCameras()) {
        if (!c->IsMain || !c->HasOwner()) continue;
        const GameObject& go = c->GetGameObject();
        // Only a live object of this engine (not one being freed, nor a template's copy source).
        if (&go.GetEngine() != e || go.IsTemplate() || e->Resolve(go.Id()) != &go) continue;
        if (!go.ActiveInHierarchy()) continue;
        const uint32_t slot = go.Id().Index;
        if (best && slot > bestSlot) continue;
        const auto& components = go.Components();
        size_t index = 0;
        while (index < components.size() && components[index].get() != c) ++index;
        if (index == components.size()) continue;  // being attached or removed
        if (best && slot == bestSlot && index > bestIndex) continue;
        best = c;
        bestSlot = slot;
        bestIndex = index;
    }
    return best;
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

Mat4 Camera::ProjectionFor(Vec2 screenSize) const {
    const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    const Mat4 own = ProjectionMatrix(aspect);
    const Engine& engine = GetGameObject().GetEngine();
    const ScreenLayout* layout = engine.LayoutFor(screenSize);
    const ScreenLayoutNeeds& needs = engine.LayoutNeeds();
    if (!layout || !needs.HasBoard()) return own;
    // Where the board's corners fall with the camera's own lens, in pixels.
    const Mat4 viewProjection = own * ViewMatrix();
    auto pixel = [&](Vec2 world) {
        const Vec4 clip = viewProjection * Vec4(world, needs.BoardZ, 1);
        return (Vec2(clip) / clip.w + 1.0f) * 0.5f * screenSize;
    };
    const Vec2 lo = pixel(needs.BoardMin), hi = pixel(needs.BoardMax);
    const Vec2 seen = glm::abs(hi - lo);
    if (seen.x <= 0 || seen.y <= 0) return own;
    // One scale for both axes, so the board keeps its proportions, and a shift onto its place.
    const Vec2 target = layout->Board.Size();
    const float k = std::min(target.x / seen.x, target.y / seen.y);
    const Vec2 fromCentre = ((lo + hi) * 0.5f / screenSize) * 2.0f - 1.0f;
    const Vec2 toCentre = (layout->Board.Center() / screenSize) * 2.0f - 1.0f;
    const Vec2 shift = toCentre - fromCentre * k;
    Mat4 lens(1);
    lens[0][0] = k;
    lens[1][1] = k;
    lens[3][0] = shift.x;  // times w: a shift of the image after the perspective divide
    lens[3][1] = shift.y;
    return lens * own;
}

Ray Camera::ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const {
    const Mat4 inv = glm::inverse(ProjectionFor(screenSize) * ViewMatrix());
    const Vec2 ndc(2.0f * pixel.x / screenSize.x - 1.0f, 2.0f * pixel.y / screenSize.y - 1.0f);
    Vec4 nearH = inv * Vec4(ndc, -1, 1);
    Vec4 farH = inv * Vec4(ndc, 1, 1);
    Vec3 nearP = Vec3(nearH) / nearH.w;
    Vec3 farP = Vec3(farH) / farH.w;
    return {nearP, glm::normalize(farP - nearP)};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
    Vec4 clip = ProjectionFor(screenSize) * ViewMatrix() * Vec4(world, 1);
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x + 1) * 0.5f * screenSize.x, (ndc.y + 1) * 0.5f * screenSize.y};
}

}  // namespace upshot
