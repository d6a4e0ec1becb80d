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

namespace {

/// The radius of the sphere around the unit box placed by `box`, whichever way it turns.
float HalfDiagonal(const Mat4& box) {
    return 0.5f *
           std::sqrt(glm::dot(Vec3(box[0]), Vec3(box[0])) + glm::dot(Vec3(box[1]), Vec3(box[1])) +
                     glm::dot(Vec3(box[2]), Vec3(box[2])));
}

}  // namespace

float DebrisBounds::RoomFor(const Eye& eye, const Mat4& box, Vec3 velocity, float seconds) const {
    const Vec3 center(box[3]);
    const Vec2 at = Project(eye, center);
    // The way it may still fall before it is next shown: physics moves it after this update.
    const float falling = std::max(0.0f, at.y - Project(eye, center + velocity * seconds).y);
    const float room = at.y - EdgeY - falling;
    // Most pieces are far above the edge most of the time: no part of the box is seen lower than
    // the lowest point of the sphere around it, so when even that has room, so has the box.
    if (room > 0) {
        const float radius = HalfDiagonal(box);
        const float offset = center.y - radius - eye.position.y;
        float lowest = center.y - radius;
        bool bounded = true;
        if (eye.perspective) {
            // Seen in the edge's plane an offset from the eye scales by the plane's depth over
            // the point's: lowest for the sphere's lowest height at its nearest or furthest.
            const float depth = center.z - eye.position.z, edgeDepth = EdgeZ - eye.position.z;
            const float toward = offset >= 0 ? depth + radius : depth - radius;
            bounded = toward > 1e-4f && edgeDepth > 1e-4f;
            if (bounded) lowest = eye.position.y + offset * (edgeDepth / toward);
        }
        if (bounded && room >= (at.y - lowest) * 1.02f) return 1;
    }
    // How far the box's corners reach below its centre as seen, whichever way it has turned;
    // a little more, since a corner turned away from the camera shrinks less than its box.
    float below = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local(float(corner & 1) - 0.5f, float((corner >> 1) & 1) - 0.5f,
                         float((corner >> 2) & 1) - 0.5f);
        below = std::max(below, at.y - Project(eye, TransformPoint(box, local)).y);
    }
    below *= 1.02f;
    return below > 0 ? std::clamp(room / below, 0.0f, 1.0f) : (room > 0 ? 1.0f : 0.0f);
}

bool DebrisBounds::GoneAside(const Eye& eye, const Mat4& box, Vec3 velocity) const {
    if (!(SideRight > SideLeft)) return false;
    const Vec3 center(box[3]);
    const float radius = HalfDiagonal(box);
    // Seen in the edge's plane, an offset from the eye shrinks by the plane's depth over the
    // piece's. Sideways nothing but drag acts on a piece (gravity pulls it down), so it moves
    // along a straight line, and where it is seen moves one way only along it: the way it
    // moves now. A piece past a side moving outwards stays out.
    float eyeX = 0, depth = 1, scale = 1;
    if (eye.perspective) {
        eyeX = eye.position.x;
        depth = center.z - eye.position.z;
        const float edgeDepth = EdgeZ - eye.position.z;
        if (depth <= 1e-4f || edgeDepth <= 1e-4f) return false;
        scale = edgeDepth / depth;
    }
    // A little more than the sphere's own size, as RoomFor allows for its corners.
    const float reach = radius * 1.02f;
    // The rate at which the sphere's edge nearest the board is seen to move, up to a positive
    // factor: its offset from the eye grows with the sideways speed and shrinks as the piece
    // recedes.
    const auto seenRate = [&](float offset) {
        return eye.perspective ? velocity.x * depth - offset * velocity.z : velocity.x;
    };
    const float inner = center.x - eyeX;
    if (eyeX + (inner + reach) * scale < SideLeft) return seenRate(inner + reach) <= 0;
    if (eyeX + (inner - reach) * scale > SideRight) return seenRate(inner - reach) >= 0;
    return false;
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
    // The pieces are this object's children: its world matrix once for them all.
    const Transform& self = GetTransform();
    const Mat4 selfToWorld = self.LocalToWorldMatrix();
    for (Piece& p : _pieces) {
        if (p.shown <= 0) continue;  // hidden for good: not even looked up
        MeshRenderer* mesh = p.mesh.Get();
        if (!mesh) continue;
        GameObject& piece = mesh->GetGameObject();
        const Transform& t = piece.GetTransform();
        Mat4 box;
        if (t.Parent() == &self) {
            // The piece's local matrix made in one go, its mesh's size scaling its axes.
            Mat4 local = glm::mat4_cast(t.LocalRotation());
            const Vec3 size = t.LocalScale() * p.meshScale;
            local[0] *= size.x;
            local[1] *= size.y;
            local[2] *= size.z;
            local[3] = Vec4(t.LocalPosition(), 1);
            box = selfToWorld * local;
        } else {
            box = t.LocalToWorldMatrix();
            box[0] *= p.meshScale.x;
            box[1] *= p.meshScale.y;
            box[2] *= p.meshScale.z;
        }
        const Rigidbody* body = piece.GetComponent<Rigidbody>();
        const Vec3 velocity = body ? body->Velocity() : Vec3(0);
        p.shown = GoneAside(eye, box, velocity)
                      ? 0.0f
                      : std::min(p.shown, RoomFor(eye, box, velocity, seconds));
        if (p.shown <= 0)
            piece.SetActive(false);
        else
            mesh->MeshScale = p.meshScale * p.shown;
    }
}

}  // namespace upshot
