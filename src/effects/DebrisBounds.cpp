#include "effects/DebrisBounds.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/physics/Rigidbody.h"

namespace upshot {

void DebrisBounds::Start() {
    std::vector<MeshRenderer*> meshes;
    GetGameObject().GetComponentsInChildren(meshes, false);
    _pieces.clear();
    for (MeshRenderer* mesh : meshes)
        _pieces.push_back({Handle<MeshRenderer>(mesh), mesh->MeshScale});
}

Vec2 DebrisBounds::Project(const Eye& eye, Vec3 world) const {
    // Along the main camera's rays onto the edge's plane: where the point is seen against it.
    if (eye.perspective) {
        const float depth = world.z - eye.position.z;
        if (std::fabs(depth) > 1e-4f)
            return Vec2(eye.position) +
                   (Vec2(world) - Vec2(eye.position)) * ((EdgeZ - eye.position.z) / depth);
    }
    return Vec2(world);
}

float DebrisBounds::RoomFor(const Eye& eye, const Mat4& box, Vec3 velocity, float seconds) const {
    const Vec3 center(box[3]);
    const Vec2 at = Project(eye, center);
    // How far the box's corners reach below its centre as seen, whichever way it has turned;
    // a little more, since a corner turned away from the camera shrinks less than its box.
    float below = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local(float(corner & 1) - 0.5f, float((corner >> 1) & 1) - 0.5f,
                         float((corner >> 2) & 1) - 0.5f);
        below = std::max(below, at.y - Project(eye, TransformPoint(box, local)).y);
    }
    below *= 1.02f;
    // The way it may still fall before it is next shown: physics moves it after this update.
    const float falling = std::max(0.0f, at.y - Project(eye, center + velocity * seconds).y);
    const float room = at.y - EdgeY - falling;
    return below > 0 ? std::clamp(room / below, 0.0f, 1.0f) : (room > 0 ? 1.0f : 0.0f);
}

void DebrisBounds::Update() {
    // A frame and a half of movement ahead: a slower next frame still keeps the piece inside.
    const float seconds = GetGameObject().GetEngine().Time().DeltaTime * 1.5f;
    // The camera once for every piece: finding it is a search.
    Eye eye;
    if (const Camera* camera = Camera::Main(); camera && !camera->Orthographic) {
        eye.perspective = true;
        eye.position = camera->GetTransform().Position();
    }
    for (Piece& p : _pieces) {
        MeshRenderer* mesh = p.mesh.Get();
        if (!mesh || p.shown <= 0) continue;
        GameObject& piece = mesh->GetGameObject();
        const Mat4 box =
            piece.GetTransform().LocalToWorldMatrix() * glm::scale(Mat4(1), p.meshScale);
        const Rigidbody* body = piece.GetComponent<Rigidbody>();
        const Vec3 velocity = body ? body->Velocity() : Vec3(0);
        p.shown = std::min(p.shown, RoomFor(eye, box, velocity, seconds));
        if (p.shown <= 0)
            piece.SetActive(false);
        else
            mesh->MeshScale = p.meshScale * p.shown;
    }
}

}  // namespace upshot
