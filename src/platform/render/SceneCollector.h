#pragma once
/// Gathers a frame's draw list from the scene: every mesh renderer as a box (world matrix times
/// its mesh scale), sprites sorted by sorting order, the particles, and the user interface laid
/// out from the 1080 x 1920 reference canvas. Only objects active in the hierarchy are drawn
/// (templates never are).

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Engine.h"
#include "platform/UiCanvas.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/ParticleSimulation.h"
#include "platform/render/TextLayout.h"

namespace upshot {
class Camera;
class Label;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class UiImage;
}  // namespace upshot

namespace upshot::render {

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

    /// Labels laid out since this collector was made: a label whose text, size and box stay the
    /// same is laid out once and then drawn from the kept layout, wherever it moves.
    long LabelLayouts() const { return _labelLayouts; }

private:
    /// What one pass over the scene found to draw, in scene order; kept from frame to frame
    /// so that its lists' storage is reused.
    struct Drawn {
        struct UiItem {
            const GameObject* object;
            const UiImage* image;
            const Label* label;
            uint32_t keyAt, keyLength;  ///< its hierarchy key in `keys`
        };
        const Camera* camera = nullptr;
        std::vector<const MeshRenderer*> meshes;
        std::vector<const SpriteRenderer*> sprites;
        std::vector<UiItem> ui;
        std::vector<uint32_t> keys;
        /// Every particle effect, active or not: the simulation keeps an inactive one's play.
        std::vector<const ParticleSystem*> effects;
    };
    /// What a component's type draws; the drawn types are final, so the type is an exact test.
    enum class Kind : uint8_t { Other, Mesh, Sprite, Image, Label, Camera, Effect };
    Kind KindOf(const Component& component) const;

    /// Empties `out` for a view of `viewSize` and brings the particles up to the engine's time.
    void BeginFrame(const Engine& engine, Vec2 viewSize, DrawList& out) const;
    /// The main camera, every drawing component active in the hierarchy and every particle
    /// effect, in one walk over the scene, into `_drawn`.
    void FindDrawn(const Engine& engine) const;
    /// The camera's matrices, position and background colour.
    static void SetUpCamera(const Camera& camera, Vec2 viewSize, DrawList& out);
    /// One box per mesh renderer, in scene order; with `symbols`, boxes that show symbols
    /// carry their material's.
    void CollectBoxes(const std::vector<const MeshRenderer*>& meshes, bool symbols,
                      DrawList& out) const;
    /// Visible sprites by sorting order, then farther first from `out.cameraPosition` along the
    /// camera's `forward`; positive orders draw over the boxes, the rest under them.
    void CollectSprites(const std::vector<const SpriteRenderer*>& sprites, Vec3 forward,
                        DrawList& out) const;
    /// The particles as quads facing the camera, over the boxes.
    void CollectParticles(const Mat4& cameraWorld, DrawList& out) const;
    /// The user-interface images and labels in hierarchy order, faded by their view groups.
    void CollectUi(Vec2 viewSize, DrawList& out) const;
    /// The rectangle an element is drawn inside: that of the nearest region around it that
    /// clips, or one past the whole view.
    static UiRect ClipOf(const GameObject& object, Vec2 viewSize);
    void AddUiImage(const UiImage& image, const GameObject& object, const UiRect& rect, float alpha,
                    float canvasScale, const UiRect& clip, DrawList& out) const;
    /// The index of the art named `sprite` in `arts`, or -1 (said in the log once a name).
    int ArtOf(const std::string& sprite, const SpriteArtTable& arts) const;
    void AddLabel(const Label& label, const GameObject& object, const UiRect& rect, float alpha,
                  float canvasScale, const UiRect& clip, DrawList& out) const;

    /// The glyphs of one label around the centre of its box, and what they were laid out for.
    struct LaidOutLabel {
        std::string text;
        float pixels = 0;
        Vec2 box{0, 0};
        TextBlock block;
        bool used = false;  ///< drawn in the frame being collected
    };
    /// The laid-out glyphs of `label`, from the kept layout when it still fits.
    const TextBlock& LabelGlyphs(const Label& label, float pixels, Vec2 box) const;

    FontAtlas* _font;
    ParticleSimulation* _particles;
    mutable Drawn _drawn;
    /// The kinds of the component types met, by the address of the type's information: a type
    /// is told by its name once, not at every component of every frame (a slot that two types
    /// share only tells the later one by name again).
    struct KindSlot {
        const std::type_info* type = nullptr;
        Kind kind = Kind::Other;
    };
    mutable std::array<KindSlot, 128> _kinds{};
    /// A visible sprite, where it sorts.
    struct SpriteItem {
        const SpriteRenderer* sprite;
        float depth;
        size_t order;
    };
    mutable std::vector<SpriteItem> _spriteItems;
    /// The ancestors of the last box gathered, from the root down, each with its world matrix
    /// and scale; and the ancestors of the box being gathered, from its parent up.
    struct AncestorChain {
        struct Link {
            const Transform* transform;
            Mat4 world;
            Vec3 scale;
        };
        std::vector<Link> links;
        std::vector<const Transform*> up;
    };
    mutable AncestorChain _chain;
    /// By label: a label that is gone drops out at the end of the frame that no longer drew it.
    mutable std::unordered_map<const Label*, LaidOutLabel> _labels;
    mutable long _labelLayouts = 0;
    mutable std::set<std::string> _unknownSprites;  ///< names already said to have no art
    /// The adaptive layout of the frame being collected, or null for the fixed framing.
    const ScreenLayout* _layout = nullptr;
};

}  // namespace upshot::render
