#include "platform/render/SceneCollector.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/UiEvents.h"
#include "platform/render/QuadClipper.h"
#include "platform/render/RichText.h"
#include "platform/render/TextLayout.h"

namespace upshot::render {

namespace {

Vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void AddSprite(const SpriteRenderer& s, const SpriteArtTable& arts, int art, QuadBatch& batch) {
    const SpriteArt& look = arts.At(art);
    const Mat4 world = s.GetTransform().LocalToWorldMatrix();
    // The quad around the sprite's pivot, which need not be its centre (a hand's fingertip).
    const Vec2 lo = look.QuadMin * s.Size, hi = look.QuadMax * s.Size;
    const Vec3 c[4] = {
        TransformPoint(world, {lo.x, lo.y, 0}), TransformPoint(world, {hi.x, lo.y, 0}),
        TransformPoint(world, {hi.x, hi.y, 0}), TransformPoint(world, {lo.x, hi.y, 0})};
    const Vec3 scale = s.GetTransform().LossyScale();
    const Vec2 size(std::fabs((hi.x - lo.x) * scale.x), std::fabs((hi.y - lo.y) * scale.y));
    batch.Add(c, {0, 0}, {1, 1}, Multiply(look.Art, s.Color), art, size, look.Radius);
}

/// The matrix of `t` in its parent's space, as Transform::LocalMatrix gives it but made in one
/// go: the rotation's columns times the scale, the position beside them.
Mat4 LocalMatrixOf(const Transform& t) {
    Mat4 m = glm::mat4_cast(t.LocalRotation());
    const Vec3 scale = t.LocalScale();
    for (int axis = 0; axis < 3; ++axis) m[axis] *= scale[axis];
    m[3] = Vec4(t.LocalPosition(), 1);
    return m;
}

/// A quad over the whole view just in front of the far plane, under everything else.
void AddBackdrop(DrawList& out) {
    const Mat4 inverse = glm::inverse(out.viewProjection);
    const float z = 0.9999f;
    const Vec3 c[4] = {TransformPoint(inverse, {-1, -1, z}), TransformPoint(inverse, {1, -1, z}),
                       TransformPoint(inverse, {1, 1, z}), TransformPoint(inverse, {-1, 1, z})};
    out.under.Add(c, {0, 0}, {1, 1}, out.background, SpriteArtTable::kBackdrop, {1, 1}, 0);
}

/// Where the ray through the view pixel `pixel` meets the plane z = `z`, in world units.
Vec2 OnPlane(const DrawList& out, Vec2 pixel, float z) {
    const Mat4 inverse = glm::inverse(out.viewProjection);
    const Vec2 ndc = pixel / Vec2(float(out.viewWidth), float(out.viewHeight)) * 2.0f - 1.0f;
    const Vec3 nearPoint = TransformPoint(inverse, {ndc.x, ndc.y, -1});
    const Vec3 farPoint = TransformPoint(inverse, {ndc.x, ndc.y, 1});
    const Vec3 ray = farPoint - nearPoint;
    const float t = std::fabs(ray.z) > 1e-6f ? (z - nearPoint.z) / ray.z : 0.0f;
    return Vec2(nearPoint + ray * t);
}

/// The board's frame as the camera shows it, in view pixels, its sides no further out than the
/// board's pictures: what the boxes are clipped to.
void SetBoxClip(const ScreenLayoutNeeds& needs, DrawList& out) {
    if (!needs.HasBoard()) return;
    // A piece of debris flying out sideways is cut where the board's pictures end, as the
    // cubes standing in it end, not at the frame's margin beyond them.
    Vec2 from = needs.BoardMin, to = needs.BoardMax;
    if (needs.BoxRight > needs.BoxLeft) {
        from.x = std::max(from.x, needs.BoxLeft);
        to.x = std::min(to.x, needs.BoxRight);
    }
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec2 corner : {from, to, Vec2(from.x, to.y), Vec2(to.x, from.y)}) {
        const Vec4 clip = out.viewProjection * Vec4(corner, needs.BoardZ, 1);
        if (clip.w <= 0) return;  // behind the camera: nothing sensible to clip to
        const Vec2 p =
            (Vec2(clip) / clip.w * 0.5f + 0.5f) * Vec2(float(out.viewWidth), float(out.viewHeight));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    out.boxClipMin = glm::max(lo, Vec2(0, 0));
    out.boxClipMax = glm::min(hi, Vec2(float(out.viewWidth), float(out.viewHeight)));
}

/// The soft shadow of every box on the board plane, down and to the right, away from the light;
/// it fades as a piece flies off the board, and is cut where the boxes are.
void AddShadows(DrawList& out) {
    constexpr float kBoardZ = 0.08f, kRestZ = -0.5f;
    Vec2 clipMin(-1e30f), clipMax(1e30f);
    if (out.ClipsBoxes()) {
        const Vec2 a = OnPlane(out, out.boxClipMin, kBoardZ);
        const Vec2 b = OnPlane(out, out.boxClipMax, kBoardZ);
        clipMin = glm::min(a, b);
        clipMax = glm::max(a, b);
    }
    const Vec2 offset(0.13f, -0.17f);
    for (const BoxInstance& box : out.boxes) {
        const Vec3 center(box.model[3]);
        const float fade = Clamp01(1.0f - std::fabs(center.z - kRestZ) / 2.5f);
        const Vec2 half =
            Vec2(glm::length(Vec3(box.model[0])), glm::length(Vec3(box.model[1]))) * 0.56f;
        if (fade <= 0 || half.x < 0.01f || half.y < 0.01f) continue;
        const Vec2 p = Vec2(center) + offset;
        out.under.AddClipped(p - half, p + half, kBoardZ, {0, 0}, {1, 1}, {0, 0, 0, 0.42f * fade},
                             SpriteArtTable::kShadow, half * 2.0f, std::min(half.x, half.y) * 0.45f,
                             clipMin, clipMax);
    }
}

}  // namespace

SceneCollector::SceneCollector(FontAtlas* font, ParticleSimulation* particles)
    : _font(font), _particles(particles) {}

float SceneCollector::CanvasScale(Vec2 viewSize) {
    return UiCanvas::Scale(viewSize);
}

float SceneCollector::GroupAlpha(const GameObject& go) {
    float alpha = 1;
    for (const Transform* t = &go.GetTransform(); t; t = t->Parent())
        if (const CanvasGroup* g = t->GetGameObject().GetComponent<CanvasGroup>())
            alpha *= g->Alpha();
    return alpha;
}

UiRect SceneCollector::RectOf(const GameObject& go, Vec2 viewSize) {
    const UiCanvas::Rect r = UiCanvas::RectOf(go, viewSize);
    return {r.center, r.size};
}

void SceneCollector::CollectParticles(const Mat4& cameraWorld, DrawList& out) const {
    if (!_particles) return;
    const Vec3 right = glm::normalize(Vec3(cameraWorld[0]));
    const Vec3 up = glm::normalize(Vec3(cameraWorld[1]));
    // Cut at the board's frame as the boxes are, so the confetti never covers the HUD: the
    // frame's corners are found in the plane of each piece, which faces the camera.
    const bool clips = out.ClipsBoxes();
    const Vec3 facing = glm::cross(right, up);
    Vec3 rays[2][2];  // near point and direction through each corner of the frame
    if (clips) {
        const Mat4 inverse = glm::inverse(out.viewProjection);
        const Vec2 pixels[2] = {out.boxClipMin, out.boxClipMax};
        for (int i = 0; i < 2; ++i) {
            const Vec2 ndc =
                pixels[i] / Vec2(float(out.viewWidth), float(out.viewHeight)) * 2.0f - 1.0f;
            rays[i][0] = TransformPoint(inverse, {ndc.x, ndc.y, -1});
            rays[i][1] = TransformPoint(inverse, {ndc.x, ndc.y, 1}) - rays[i][0];
        }
    }
    for (const Particle& p : _particles->Particles()) {
        const float life = Clamp01(p.Life());
        const float fade = 1.0f - life * life;  // holds its colour, then fades out
        const float size = p.size * (1.0f - 0.35f * life);
        // A tumbling piece: one axis narrows and widens as it turns.
        const float w = size * (0.25f + 0.75f * std::fabs(std::cos(p.flip)));
        const float h = size;
        const float ca = std::cos(p.angle), sa = std::sin(p.angle);
        const Vec3 ax = (right * ca + up * sa) * (w * 0.5f);
        const Vec3 ay = (up * ca - right * sa) * (h * 0.5f);
        const Vec3 c[4] = {p.position - ax - ay, p.position + ax - ay, p.position + ax + ay,
                           p.position - ax + ay};
        Color color = p.color;
        color.a *= fade;
        if (!clips) {
            out.over.Add(c, {0, 0}, {1, 1}, color, SpriteArtTable::kParticle, {w, h},
                         std::min(w, h) * 0.3f);
            continue;
        }
        QuadClipper::Plane plane{p.position, right, up};
        Vec2 at[2];
        for (int i = 0; i < 2; ++i) {
            const float along = glm::dot(facing, rays[i][1]);
            const float t =
                std::fabs(along) > 1e-9f ? glm::dot(facing, p.position - rays[i][0]) / along : 0.0f;
            const Vec3 d = rays[i][0] + rays[i][1] * t - p.position;
            at[i] = Vec2(glm::dot(d, right), glm::dot(d, up));
        }
        plane.clipMin = glm::min(at[0], at[1]);
        plane.clipMax = glm::max(at[0], at[1]);
        QuadClipper::Add(out.over, plane, c, color, SpriteArtTable::kParticle, {w, h},
                         std::min(w, h) * 0.3f);
    }
}

void SceneCollector::Collect(const Engine& engine, Vec2 viewSize, DrawList& out) {
    _layout = engine.LayoutFor(viewSize);
    FindDrawn(engine);
    BeginFrame(engine, viewSize, out);
    out.arts = engine.SpriteArts();
    if (_drawn.camera && viewSize.x > 0 && viewSize.y > 0) {
        const Transform& eye = _drawn.camera->GetTransform();
        SetUpCamera(*_drawn.camera, viewSize, out);
        SetBoxClip(engine.LayoutNeeds(), out);
        AddBackdrop(out);
        CollectBoxes(_drawn.meshes, _drawn.camera->ShowSymbols, out);
        CollectSprites(_drawn.sprites, eye.Forward(), out);
        AddShadows(out);
        CollectParticles(eye.LocalToWorldMatrix(), out);
    }
    CollectUi(viewSize, out);
}

void SceneCollector::BeginFrame(const Engine& engine, Vec2 viewSize, DrawList& out) const {
    out.Clear();
    out.viewWidth = int(viewSize.x);
    out.viewHeight = int(viewSize.y);
    out.uiProjection = glm::ortho(0.0f, viewSize.x, 0.0f, viewSize.y, -1.0f, 1.0f);
    if (_particles) _particles->Update(engine, _drawn.effects);
}

SceneCollector::Kind SceneCollector::KindOf(const Component& c) const {
    const std::type_info& type = typeid(c);
    // Type information objects are at least 16 bytes apart.
    KindSlot& slot = _kinds[(reinterpret_cast<uintptr_t>(&type) >> 4) % _kinds.size()];
    if (slot.type == &type) return slot.kind;
    const Kind kind = type == typeid(MeshRenderer)     ? Kind::Mesh
                      : type == typeid(SpriteRenderer) ? Kind::Sprite
                      : type == typeid(UiImage)        ? Kind::Image
                      : type == typeid(Label)          ? Kind::Label
                      : type == typeid(Camera)         ? Kind::Camera
                      : type == typeid(ParticleSystem) ? Kind::Effect
                                                       : Kind::Other;
    slot = {&type, kind};
    return kind;
}

void SceneCollector::FindDrawn(const Engine& engine) const {
    Drawn& drawn = _drawn;
    drawn.camera = nullptr;
    drawn.meshes.clear();
    drawn.sprites.clear();
    drawn.ui.clear();
    drawn.keys.clear();
    drawn.effects.clear();
    // One pass over every component, each told apart by its type alone: most are neither
    // drawn nor effects, and cost a look-up of their type.
    engine.FindComponent<Component>([&](const Component& c) {
        switch (KindOf(c)) {
            case Kind::Other:
                break;
            case Kind::Mesh:
                if (c.GetGameObject().ActiveInHierarchy())
                    drawn.meshes.push_back(static_cast<const MeshRenderer*>(&c));
                break;
            case Kind::Sprite:
                if (c.GetGameObject().ActiveInHierarchy())
                    drawn.sprites.push_back(static_cast<const SpriteRenderer*>(&c));
                break;
            case Kind::Image:
            case Kind::Label:
                if (c.GetGameObject().ActiveInHierarchy()) {
                    const bool image = KindOf(c) == Kind::Image;
                    const auto at = uint32_t(drawn.keys.size());
                    AppendHierarchyKey(c.GetGameObject(), drawn.keys);
                    drawn.ui.push_back({&c.GetGameObject(),
                                        image ? static_cast<const UiImage*>(&c) : nullptr,
                                        image ? nullptr : static_cast<const Label*>(&c), at,
                                        uint32_t(drawn.keys.size()) - at});
                }
                break;
            case Kind::Camera: {
                const auto& cam = static_cast<const Camera&>(c);
                if (!drawn.camera && cam.IsMain && cam.GetGameObject().ActiveInHierarchy())
                    drawn.camera = &cam;
                break;
            }
            case Kind::Effect:
                drawn.effects.push_back(static_cast<const ParticleSystem*>(&c));
                break;
        }
        return false;  // visit them all
    });
}

void SceneCollector::SetUpCamera(const Camera& camera, Vec2 viewSize, DrawList& out) {
    out.hasCamera = true;
    out.background = camera.BackgroundColor;
    const Mat4 view = camera.ViewMatrix();
    out.viewProjection = camera.ProjectionFor(viewSize) * view;
    out.mirrored = glm::determinant(glm::mat3(view)) < 0;
    out.cameraPosition = camera.GetTransform().Position();
}

void SceneCollector::CollectBoxes(const std::vector<const MeshRenderer*>& meshes, bool symbols,
                                  DrawList& out) const {
    out.boxes.reserve(meshes.size());
    // The boxes of one object (a burst cube's pieces, the board's cubes) come one after another
    // in scene order, and share their ancestors with the boxes before them: the world matrix and
    // scale of each ancestor are kept along the chain from the root, worked out once a frame,
    // not again for every box up its whole chain.
    AncestorChain& chain = _chain;
    chain.links.clear();
    for (const MeshRenderer* m : meshes) {
        const Transform& t = m->GetTransform();
        std::vector<const Transform*>& up = chain.up;
        up.clear();
        for (const Transform* p = t.Parent(); p; p = p->Parent()) up.push_back(p);
        // The ancestors this box shares with the chain (the same from the root down), then its own.
        size_t depth = 0;
        while (depth < up.size() && depth < chain.links.size() &&
               chain.links[depth].transform == up[up.size() - 1 - depth])
            ++depth;
        chain.links.resize(depth);
        for (; depth < up.size(); ++depth) {
            const Transform* p = up[up.size() - 1 - depth];
            if (depth == 0)
                chain.links.push_back({p, LocalMatrixOf(*p), p->LocalScale()});
            else
                chain.links.push_back({p, chain.links[depth - 1].world * LocalMatrixOf(*p),
                                       chain.links[depth - 1].scale * p->LocalScale()});
        }
        const Mat4 local = LocalMatrixOf(t);
        Mat4 world = chain.links.empty() ? local : chain.links.back().world * local;
        // The mesh's own size scales the unit cube along its axes: the matrix's first three
        // columns, without a product of two whole matrices.
        for (int axis = 0; axis < 3; ++axis) world[axis] *= m->MeshScale[axis];
        const Vec3 scale = (chain.links.empty() ? Vec3(1) : chain.links.back().scale) *
                           t.LocalScale() * m->MeshScale;
        const Color color =
            m->SharedMaterial ? m->SharedMaterial->Color : Color{0.8f, 0.8f, 0.8f, 1};
        const CubeSymbol symbol = symbols && m->ShowsSymbol && m->SharedMaterial
                                      ? m->SharedMaterial->Symbol
                                      : CubeSymbol::None;
        out.boxes.push_back({world, ToVec4(color), Vec4(glm::abs(scale), float(int(symbol)))});
    }
}

void SceneCollector::CollectSprites(const std::vector<const SpriteRenderer*>& sprites, Vec3 forward,
                                    DrawList& out) const {
    std::vector<SpriteItem>& items = _spriteItems;
    items.clear();
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i]->Color.a > 0)
            items.push_back(
                {sprites[i],
                 glm::dot(sprites[i]->GetTransform().Position() - out.cameraPosition, forward), i});
    // Lower sorting orders first; within one order the farther sprite first.
    std::sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) {
        if (a.sprite->SortingOrder != b.sprite->SortingOrder)
            return a.sprite->SortingOrder < b.sprite->SortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const SpriteItem& item : items)
        if (const int art = ArtOf(item.sprite->Sprite, *out.arts); art >= 0)
            AddSprite(*item.sprite, *out.arts, art,
                      item.sprite->SortingOrder > 0 ? out.over : out.under);
}

void SceneCollector::CollectUi(Vec2 viewSize, DrawList& out) const {
    // Hierarchy order; an object's image before its label, as the walk found them (a sort by
    // key and then place, which allocates nothing, unlike a stable sort).
    std::vector<Drawn::UiItem>& ui = _drawn.ui;
    const uint32_t* keys = _drawn.keys.data();
    std::sort(ui.begin(), ui.end(), [keys](const Drawn::UiItem& a, const Drawn::UiItem& b) {
        const uint32_t *ak = keys + a.keyAt, *bk = keys + b.keyAt;
        if (std::lexicographical_compare(ak, ak + a.keyLength, bk, bk + b.keyLength)) return true;
        if (std::lexicographical_compare(bk, bk + b.keyLength, ak, ak + a.keyLength)) return false;
        return a.keyAt < b.keyAt;
    });
    const float canvasScale = UiCanvas::Scale(viewSize, _layout);
    for (auto& [label, laidOut] : _labels) laidOut.used = false;
    for (const Drawn::UiItem& item : ui) {
        const float alpha = GroupAlpha(*item.object);
        if (alpha <= 0) continue;
        const UiRect r = RectOf(*item.object, viewSize);
        if (r.size.x < 0.5f || r.size.y < 0.5f) continue;
        const UiRect clip = ClipOf(*item.object, viewSize);
        if (item.image)
            AddUiImage(*item.image, *item.object, r, alpha, canvasScale, clip, out);
        else if (item.label && _font && _font->Loaded())
            AddLabel(*item.label, *item.object, r, alpha, canvasScale, clip, out);
    }
    // A destroyed label's address may come back for another: what no frame drew goes.
    std::erase_if(_labels, [](const auto& entry) { return !entry.second.used; });
}

int SceneCollector::ArtOf(const std::string& sprite, const SpriteArtTable& arts) const {
    const int art = arts.Find(sprite);
    // The data check refuses a name no art has; one that code made up is said once, not drawn.
    if (art < 0 && _unknownSprites.insert(sprite).second)
        Log::Error("renderer: no sprite art named \"" + sprite + "\"; it is not drawn");
    return art;
}

const TextBlock& SceneCollector::LabelGlyphs(const Label& label, float pixels, Vec2 box) const {
    LaidOutLabel& kept = _labels[&label];
    kept.used = true;
    if (kept.pixels != pixels || kept.box != box || kept.text != label.Text) {
        kept.text = label.Text;
        kept.pixels = pixels;
        kept.box = box;
        kept.block = TextLayout::Layout(*_font, RichText::Parse(label.Text), pixels, {0, 0}, box);
        ++_labelLayouts;
    }
    return kept.block;
}

UiRect SceneCollector::ClipOf(const GameObject& object, Vec2 viewSize) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const GameObject& go = t->GetGameObject();
        if (const UiRegion* region = go.GetComponent<UiRegion>(); region && region->Clip)
            return RectOf(go, viewSize);
    }
    // Far past any view: nothing is cut.
    return {viewSize * 0.5f, Vec2(1e30f)};
}

void SceneCollector::AddUiImage(const UiImage& image, const GameObject& object, const UiRect& rect,
                                float alpha, float canvasScale, const UiRect& clip,
                                DrawList& out) const {
    const int art = ArtOf(image.Sprite, *out.arts);
    if (art < 0) return;
    const SpriteArt& look = out.arts->At(art);
    Color color = Multiply(look.Art, image.Color);
    color.a *= alpha;
    if (color.a <= 0) return;
    const Vec2 lo = rect.center - rect.size * 0.5f, hi = rect.center + rect.size * 0.5f;
    const float scale = canvasScale * std::fabs(object.GetTransform().LossyScale().y);
    out.ui.AddClipped(lo, hi, 0, {0, 0}, {1, 1}, color, art, rect.size, look.Radius * scale,
                      clip.center - clip.size * 0.5f, clip.center + clip.size * 0.5f);
}

void SceneCollector::AddLabel(const Label& label, const GameObject& object, const UiRect& rect,
                              float alpha, float canvasScale, const UiRect& clip,
                              DrawList& out) const {
    Color color = label.Color;
    color.a *= alpha;
    if (color.a <= 0 || label.Text.empty()) return;
    float pixels = label.FontSize * canvasScale;
    // Readable wherever the screen is known; a label that an animation scales still scales.
    if (_layout) pixels = std::max(pixels, _layout->MinTextPixels);
    pixels *= std::fabs(object.GetTransform().LossyScale().y);
    if (pixels < 1) return;
    const TextBlock& block = LabelGlyphs(label, pixels, rect.size);
    const Vec2 at = rect.center;
    const Vec2 clipMin = clip.center - clip.size * 0.5f, clipMax = clip.center + clip.size * 0.5f;
    for (const GlyphQuad& q : block.quads)
        // Text uvs run top-down in the atlas: the bottom corners take v1.
        out.ui.AddClipped({at.x + q.x0, at.y + q.y0}, {at.x + q.x1, at.y + q.y1}, 0, {q.u0, q.v1},
                          {q.u1, q.v0}, color, SpriteArtTable::kText, {q.x1 - q.x0, q.y1 - q.y0},
                          block.fontPixels, clipMin, clipMax);
}

}  // namespace upshot::render
