// What a frame draws: the active boxes with their world placement, sprites in sorting order,
// the user interface laid out from the reference canvas.

#include <gtest/gtest.h>

#include <functional>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"
#include "platform/ScreenLayout.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"
#include "platform/render/ParticleSimulation.h"
#include "platform/render/SceneCollector.h"

namespace upshot::render {
namespace {

const Vec2 kView{540, 960};  // half the reference canvas

class SceneCollectorTest : public ::testing::Test {
protected:
    SceneCollectorTest() {
        GameObject& cam = engine.CreateObject("Main Camera");
        cam.GetTransform().SetPosition({0, 0, -10});
        cam.AddComponent<Camera>().BackgroundColor = {0.1f, 0.2f, 0.3f, 1};
    }
    DrawList Collect(FontAtlas* font = nullptr) {
        SceneCollector collector(font, nullptr);
        DrawList list;
        collector.Collect(engine, kView, list);
        return list;
    }
    MeshRenderer& Box(const std::string& name, Transform* parent = nullptr) {
        return engine.CreateObject(name, parent).AddComponent<MeshRenderer>();
    }
    SpriteRenderer& Sprite(const std::string& name, int order, Color color) {
        auto& s = engine.CreateObject(name).AddComponent<SpriteRenderer>();
        s.SortingOrder = order;
        s.Color = color;
        return s;
    }
    Engine engine;
};

TEST_F(SceneCollectorTest, DrawsOnlyBoxesActiveInTheHierarchy) {
    GameObject& prefab = engine.CreateTemplate("Cube");
    Box("Visual", &prefab.GetTransform());
    Box("Standing");
    Box("Hidden").GetGameObject().SetActive(false);
    GameObject& hiddenParent = engine.CreateObject("HiddenParent");
    Box("Child", &hiddenParent.GetTransform());
    hiddenParent.SetActive(false);
    const DrawList list = Collect();
    ASSERT_TRUE(list.hasCamera);
    EXPECT_EQ(list.boxes.size(), 1u);
    EXPECT_EQ(list.background, (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST_F(SceneCollectorTest, BoxIsItsWorldMatrixTimesItsMeshScaleInItsMaterialsColour) {
    GameObject& cube = engine.CreateObject("Cube");
    cube.GetTransform().SetPosition({2, 3, -0.5f});
    cube.GetTransform().SetLocalScale({2, 2, 2});
    MeshRenderer& visual = Box("Visual", &cube.GetTransform());
    visual.GetTransform().SetLocalPosition({0.25f, 0, 0});  // the wobble
    visual.MeshScale = {0.5f, 1, 1};
    visual.SharedMaterial = std::make_shared<Material>();
    visual.SharedMaterial->Color = {1, 0.5f, 0, 1};
    Box("Plain");
    const DrawList list = Collect();
    ASSERT_EQ(list.boxes.size(), 2u);
    const BoxInstance& b = list.boxes[0];
    // The corner (0.5, 0.5, 0.5) of the unit cube: x 0.25 + 0.25 in the child, doubled by the cube.
    const Vec3 corner = TransformPoint(b.model, {0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(corner.x, 2 + 2 * (0.25f + 0.25f), 1e-5f);
    EXPECT_NEAR(corner.y, 3 + 2 * 0.5f, 1e-5f);
    EXPECT_NEAR(corner.z, -0.5f + 2 * 0.5f, 1e-5f);
    EXPECT_EQ(b.color, Vec4(1, 0.5f, 0, 1));
    EXPECT_EQ(Vec3(b.size), Vec3(1, 2, 2));                     // world size, for the bevel
    EXPECT_EQ(list.boxes[1].color, Vec4(0.8f, 0.8f, 0.8f, 1));  // no material: neutral grey
}

// Boxes share ancestors with the boxes gathered before them, or some of them, or none: whatever
// the order of a scene, every box stands where its own chain of transforms puts it.
TEST_F(SceneCollectorTest, EveryBoxIsPlacedByItsOwnAncestorsWhateverTheBoxesBeforeIt) {
    auto node = [this](const char* name, Transform* parent, Vec3 position, Vec3 degrees,
                       Vec3 scale) -> Transform& {
        Transform& t = engine.CreateObject(name, parent).GetTransform();
        t.SetLocalPosition(position);
        t.SetLocalRotation(Quat(glm::radians(degrees)));
        t.SetLocalScale(scale);
        return t;
    };
    Transform& board = node("Board", nullptr, {1, 2, 3}, {10, 20, 30}, {2, 1, 0.5f});
    Transform& cube = node("Cube", &board, {0.5f, -1, 0}, {0, 45, 0}, {1, 1.5f, 1});
    Transform& other = node("Other", nullptr, {-3, 0, 1}, {90, 0, 0}, {1, 1, 1});
    Transform& deep = node("Deep", &node("Middle", &other, {0, 1, 0}, {0, 0, 60}, {3, 1, 1}),
                           {1, 0, 0}, {30, 0, 0}, {1, 2, 1});
    const struct {
        const char* name;
        Transform* parent;
    } boxes[] = {
        {"piece under the cube", &cube},
        {"its sibling", &cube},
        {"beside the cube, on the board", &board},  // shares only the board
        {"three levels down elsewhere", &deep},     // shares nothing
        {"a root of its own", nullptr},
        {"under the cube again, after all those", &cube},
        {"on the board again", &board},
    };
    std::vector<const MeshRenderer*> meshes;
    for (const auto& box : boxes) {
        MeshRenderer& mesh = Box(box.name, box.parent);
        mesh.GetTransform().SetLocalPosition({0.25f, -0.5f, 0.125f});
        mesh.GetTransform().SetLocalRotation(Quat(glm::radians(Vec3(5, 10, 15))));
        mesh.MeshScale = {0.5f, 0.75f, 1.25f};
        meshes.push_back(&mesh);
    }
    const DrawList list = Collect();
    ASSERT_EQ(list.boxes.size(), meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(boxes[i].name);
        const Transform& t = meshes[i]->GetTransform();
        const Mat4 expected = t.LocalToWorldMatrix() * glm::scale(Mat4(1), meshes[i]->MeshScale);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(list.boxes[i].model[column][row], expected[column][row], 1e-5f)
                    << "column " << column << ", row " << row;
        const Vec3 size = glm::abs(t.LossyScale() * meshes[i]->MeshScale);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(list.boxes[i].size[axis], size[axis], 1e-6f) << "axis " << axis;
    }
}

// The colour-blind aid: boxes that show symbols carry their material's while the camera shows
// them; the debris (which does not show symbols) and symbol-less materials carry none.
TEST_F(SceneCollectorTest, BoxesCarryTheirMaterialsSymbolOnlyWhileTheCameraShowsSymbols) {
    auto material = [](CubeSymbol symbol) {
        auto m = std::make_shared<Material>();
        m->Symbol = symbol;
        return m;
    };
    struct Case {
        CubeSymbol symbol;
        bool showsSymbol;
        int expected;  // with the camera's symbols on
    };
    const Case cases[] = {{CubeSymbol::Circle, true, 1},  {CubeSymbol::Triangle, true, 2},
                          {CubeSymbol::Square, true, 3},  {CubeSymbol::Cross, true, 4},
                          {CubeSymbol::Diamond, true, 5}, {CubeSymbol::Plus, true, 6},
                          {CubeSymbol::Circle, false, 0},  // a debris piece
                          {CubeSymbol::None, true, 0}};    // the drawing material
    for (const Case& c : cases) {
        MeshRenderer& box = Box("Cube");
        box.SharedMaterial = material(c.symbol);
        box.ShowsSymbol = c.showsSymbol;
    }
    Box("NoMaterial").ShowsSymbol = true;
    Camera& camera = *Camera::Main();
    for (bool on : {false, true, false}) {
        camera.ShowSymbols = on;
        const DrawList list = Collect();
        ASSERT_EQ(list.boxes.size(), std::size(cases) + 1);
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(list.boxes[i].Symbol(), on ? cases[i].expected : 0)
                << "box " << i << " with the symbols " << (on ? "on" : "off");
        EXPECT_EQ(list.boxes.back().Symbol(), 0);
    }
}

TEST_F(SceneCollectorTest, SpritesGoUnderOrOverTheBoxesInSortingOrder) {
    Sprite("Warning", 5, {1, 0, 0, 0.8f});
    Sprite("Board", -10, {0, 0, 1, 1});
    Sprite("Highlight", -1, {0, 1, 0, 0.2f});
    Sprite("Flat", 0, {1, 1, 0, 1});
    Sprite("Invisible", 3, {1, 1, 1, 0});
    const DrawList list = Collect();
    // The backdrop comes first under everything.
    ASSERT_EQ(list.under.QuadCount(), 4u);
    EXPECT_EQ(int(list.under.vertices[0].params.x), SpriteArtTable::kBackdrop);
    EXPECT_EQ(list.under.vertices[4].color, Vec4(0, 0, 1, 1));
    EXPECT_EQ(list.under.vertices[8].color, Vec4(0, 1, 0, 0.2f));
    EXPECT_EQ(list.under.vertices[12].color, Vec4(1, 1, 0, 1));
    ASSERT_EQ(list.over.QuadCount(), 1u);
    EXPECT_EQ(list.over.vertices[0].color, Vec4(1, 0, 0, 0.8f));
}

TEST_F(SceneCollectorTest, SpriteQuadFollowsItsTransform) {
    SpriteRenderer& s = Sprite("Column", -1, {1, 1, 1, 1});
    s.Size = {16, 2};
    s.GetTransform().SetPosition({3, 7.5f, 0.05f});
    s.GetTransform().SetRotation(QuatFromEulerDegrees({0, 0, 90}));
    const DrawList list = Collect();
    ASSERT_EQ(list.under.QuadCount(), 2u);
    // Turned a quarter: 2 wide and 16 tall.
    const Vec3 bottomLeft = list.under.vertices[4].position,
               topRight = list.under.vertices[6].position;
    EXPECT_NEAR(std::fabs(topRight.x - bottomLeft.x), 2, 1e-4f);
    EXPECT_NEAR(std::fabs(topRight.y - bottomLeft.y), 16, 1e-4f);
    EXPECT_NEAR((topRight.x + bottomLeft.x) * 0.5f, 3, 1e-4f);
    EXPECT_NEAR((topRight.y + bottomLeft.y) * 0.5f, 7.5f, 1e-4f);
}

TEST_F(SceneCollectorTest, BoxesCastShadowsInTheSameBatch) {
    for (int i = 0; i < 50; ++i)
        Box("Cube" + std::to_string(i))
            .GetTransform()
            .SetPosition({float(i % 8), float(i / 8), -0.5f});
    const DrawList list = Collect();
    EXPECT_EQ(list.boxes.size(), 50u);
    EXPECT_EQ(list.under.QuadCount(), 1u + 50u);  // backdrop and one shadow each
}

TEST_F(SceneCollectorTest, BoxesAndTheirShadowsAreCutAtTheBoardsFrame) {
    EXPECT_FALSE(Collect().ClipsBoxes()) << "no board, no cut";
    ScreenLayoutNeeds needs;
    needs.BoardMin = {-1, -1};
    needs.BoardMax = {1, 1};
    engine.SetLayoutNeeds(needs);
    Box("Inside").GetTransform().SetPosition({0, 0, -0.5f});
    Box("Across").GetTransform().SetPosition({0, 1.1f, -0.5f});  // flying past the top edge
    Box("Above").GetTransform().SetPosition({0, 3, -0.5f});      // dropping in from above
    const DrawList list = Collect();
    ASSERT_TRUE(list.ClipsBoxes());
    // The frame as the camera shows it: centred, as many pixels a side as the projection gives.
    const Vec4 corner = list.viewProjection * Vec4(1, 1, 0, 1);
    const Vec2 top = (Vec2(corner) / corner.w * 0.5f + 0.5f) * kView;
    EXPECT_NEAR(list.boxClipMax.x, top.x, 0.01f);
    EXPECT_NEAR(list.boxClipMax.y, top.y, 0.01f);
    EXPECT_NEAR(list.boxClipMin.x, kView.x - top.x, 0.01f);
    EXPECT_NEAR(list.boxClipMin.y, kView.y - top.y, 0.01f);
    EXPECT_EQ(list.boxes.size(), 3u) << "the boxes are cut as they are drawn, not dropped";
    // The backdrop, the inside box's whole shadow and the part of the crossing one's in the
    // frame; the shadow of the box above it is not drawn at all.
    ASSERT_EQ(list.under.QuadCount(), 3u);
    const QuadVertex* cut = &list.under.vertices[8];
    const float shadowZ = cut[0].position.z;
    // Where the frame's top edge lies in the shadows' plane, along the camera's ray.
    const float edge = 1.0f * (shadowZ + 10) / 10;
    EXPECT_NEAR(cut[2].position.y, edge, 1e-3f);
    EXPECT_LT(cut[2].uv.y, 1.0f) << "the art is cut, not squeezed";
    EXPECT_EQ(cut[0].uv.y, 0.0f);
}

// The win confetti: pieces over the board are drawn whole, pieces across the board's frame are
// cut at it (their art keeps its place) and pieces outside it are not drawn, so the HUD around
// the board stays clear; without a board the pieces are drawn wherever they fly.
TEST_F(SceneCollectorTest, ConfettiIsCutAtTheBoardsFrame) {
    auto effect = [&](const char* name, Vec3 at) {
        GameObject& go = engine.CreateObject(name);
        go.GetTransform().SetPosition(at);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.Settings.Burst = 12;
        ps.Settings.Rate = 0;
        ps.Settings.SpeedMin = ps.Settings.SpeedMax = 0;
        ps.Settings.SizeMin = ps.Settings.SizeMax = 0.3f;
        ps.Settings.Gravity = {0, 0, 0};
        ps.Settings.Lifetime = 5;
        return &ps;
    };
    ParticleSystem* effects[] = {effect("Inside", {0, 0, -1}), effect("Across", {0, 0.9f, -1}),
                                 effect("Above", {0, 3, -1})};
    struct Case {
        const char* what;
        int shown;  // which effect plays
        bool board;
        size_t wholeQuads;  // quads of four distinct corners with uvs 0..1 spanning the piece
        bool cut;
    };
    const Case cases[] = {{"over the board", 0, true, 12, false},
                          {"across its top edge", 1, true, 0, true},
                          {"above it", 2, true, 0, false},
                          {"above, no board", 2, false, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenLayoutNeeds needs;
        if (c.board) {
            needs.BoardMin = {-1, -1};
            needs.BoardMax = {1, 1};
        }
        engine.SetLayoutNeeds(needs);
        for (ParticleSystem* e : effects) e->Stop();
        effects[c.shown]->Play();
        engine.Step(0.1f);
        ParticleSimulation particles;
        SceneCollector collector(nullptr, &particles);
        DrawList list;
        collector.Collect(engine, kView, list);
        ASSERT_EQ(particles.Particles().size(), 12u);
        size_t whole = 0;
        bool cutArt = false;
        const auto& v = list.over.vertices;
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            whole += v[q + 2].position != v[q + 3].position;
            for (size_t i = q; i < q + 4; ++i) {
                cutArt = cutArt || (v[i].uv.x > 0.01f && v[i].uv.x < 0.99f) ||
                         (v[i].uv.y > 0.01f && v[i].uv.y < 0.99f);
                if (!c.board) continue;
                // The frame's top edge in the pieces' plane, along the camera's ray (z -10).
                const float edge = 1.0f * (v[i].position.z + 10) / 10;
                EXPECT_LE(v[i].position.y, edge + 1e-4f) << "a piece over the HUD";
            }
        }
        EXPECT_EQ(whole, c.wholeQuads);
        EXPECT_EQ(cutArt, c.cut) << "the art is cut, not squeezed";
        if (c.cut) {
            EXPECT_GT(v.size(), 0u);
        }
    }
}

TEST_F(SceneCollectorTest, NoCameraDrawsNoWorld) {
    Engine other;
    other.CreateObject("Cube").AddComponent<MeshRenderer>();
    SceneCollector collector(nullptr, nullptr);
    DrawList list;
    collector.Collect(other, kView, list);
    EXPECT_FALSE(list.hasCamera);
    EXPECT_TRUE(list.boxes.empty());
    EXPECT_TRUE(list.under.Empty());
}

TEST_F(SceneCollectorTest, AnEffectsParticlesDrawOverTheBoxesAndAHiddenEffectKeepsItsPlay) {
    GameObject& holder = engine.CreateObject("Effects");
    auto& effect =
        engine.CreateObject("Effect", &holder.GetTransform()).AddComponent<ParticleSystem>();
    effect.Settings.Burst = 6;
    effect.Settings.Rate = 0;
    effect.Settings.Lifetime = 10;
    ParticleSimulation particles;
    SceneCollector collector(nullptr, &particles);
    DrawList list;
    const auto particleQuads = [&] {
        size_t n = 0;
        for (size_t q = 0; q < list.over.QuadCount(); ++q)
            n += list.over.vertices[q * 4].params.x == float(SpriteArtTable::kParticle);
        return n;
    };
    collector.Collect(engine, kView, list);
    EXPECT_EQ(particleQuads(), 0u) << "not played yet";
    effect.Play();
    engine.Step(0.125f);
    collector.Collect(engine, kView, list);
    EXPECT_EQ(particleQuads(), 6u);
    // Hidden with its parent and shown again, the effect goes on: no second burst.
    holder.SetActive(false);
    engine.Step(0.125f);
    collector.Collect(engine, kView, list);
    holder.SetActive(true);
    engine.Step(0.125f);
    collector.Collect(engine, kView, list);
    EXPECT_EQ(particleQuads(), 6u);
    EXPECT_EQ(particles.Particles().size(), 6u);
}

class UiLayoutTest : public SceneCollectorTest {
protected:
    GameObject& Element(const std::string& name, Transform* parent, Vec2 anchor, Vec2 position,
                        Vec2 size) {
        GameObject& go = engine.CreateObject(name, parent);
        auto& rt = go.AddComponent<RectTransform>();
        rt.Anchor = anchor;
        rt.AnchoredPosition = position;
        rt.SizeDelta = size;
        return go;
    }
};

TEST_F(UiLayoutTest, RectanglesScaleFromTheReferenceCanvasToTheView) {
    GameObject& root = engine.CreateObject("UI");
    GameObject& centred =
        Element("Image", &root.GetTransform(), {0.5f, 0.5f}, {100, -200}, {900, 320});
    UiRect r = SceneCollector::RectOf(centred, kView);
    EXPECT_EQ(r.center, Vec2(270 + 50, 480 - 100));
    EXPECT_EQ(r.size, Vec2(450, 160));

    centred.GetTransform().SetLocalScale({0.5f, 0.5f, 1});  // the popup's scale animation
    r = SceneCollector::RectOf(centred, kView);
    EXPECT_EQ(r.center, Vec2(320, 380));
    EXPECT_EQ(r.size, Vec2(225, 80));

    GameObject& corner = Element("Corner", &root.GetTransform(), {0, 1}, {60, -60}, {120, 120});
    r = SceneCollector::RectOf(corner, kView);
    EXPECT_EQ(r.center, Vec2(30, 960 - 30));

    // A child rectangle is placed inside its parent's, anchored to the parent's corner.
    GameObject& inner = Element("Inner", &corner.GetTransform(), {1, 0}, {0, 0}, {20, 20});
    r = SceneCollector::RectOf(inner, kView);
    EXPECT_EQ(r.center, Vec2(60, 960 - 60));
}

TEST_F(UiLayoutTest, APointOfTheViewInCanvasUnitsIsLaidOutOnThatPoint) {
    // What a behaviour that puts an element on the pointer relies on, at views of the
    // reference's aspect, narrower and wider.
    GameObject& root = engine.CreateObject("UI");
    GameObject& element = Element("Hand", &root.GetTransform(), {0.5f, 0.5f}, {0, 0}, {64, 64});
    for (Vec2 view : {Vec2(1080, 1920), Vec2(540, 960), Vec2(600, 1400), Vec2(900, 600)}) {
        for (Vec2 point : {Vec2(0, 0), Vec2(123, 456), view * 0.5f, view}) {
            element.GetComponent<RectTransform>()->AnchoredPosition =
                UiCanvas::FromViewPoint(point, view);
            const UiRect r = SceneCollector::RectOf(element, view);
            EXPECT_NEAR(r.center.x, point.x, 1e-3f) << view.x << "x" << view.y;
            EXPECT_NEAR(r.center.y, point.y, 1e-3f) << view.x << "x" << view.y;
        }
    }
}

TEST_F(UiLayoutTest, ImagesDrawInHierarchyOrderWithTheirGroupsOpacity) {
    GameObject& root = engine.CreateObject("UI");
    root.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    GameObject& popup = engine.CreateObject("Popup", &root.GetTransform());
    GameObject& back = Element("Back", &popup.GetTransform(), {0.5f, 0.5f}, {0, 0}, {900, 320});
    GameObject& front = Element("Front", &popup.GetTransform(), {0.5f, 0.5f}, {0, 0}, {100, 100});
    back.AddComponent<UiImage>().Color = {1, 0, 0, 1};
    front.AddComponent<UiImage>().Color = {0, 1, 0, 1};
    // Moved to the front of its siblings: now drawn first, under the other.
    front.GetTransform().SetParent(nullptr);
    front.GetTransform().SetParent(&popup.GetTransform());
    back.GetTransform().SetParent(nullptr);
    back.GetTransform().SetParent(&popup.GetTransform());
    DrawList list = Collect();
    ASSERT_EQ(list.ui.QuadCount(), 2u);
    EXPECT_EQ(list.ui.vertices[0].color, Vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(list.ui.vertices[4].color, Vec4(1, 0, 0, 0.5f));

    back.GetTransform().SetLocalScale({0, 0, 0});  // the start of the popup's scale-in
    root.GetComponent<CanvasGroup>()->SetAlpha(1);
    list = Collect();
    EXPECT_EQ(list.ui.QuadCount(), 1u);
    root.SetActive(false);
    EXPECT_TRUE(Collect().ui.Empty());
}

TEST_F(UiLayoutTest, SpritesAndImagesDrawTheLookTheirNameHasAndAnUnknownNameNotAtAll) {
    // A look whose quad stands off its pivot, with its own colour and corner radius.
    auto arts = std::make_shared<SpriteArtTable>();
    SpriteArt pin;
    pin.Shape = ArtShape::Box;
    pin.Art = {1, 0.5f, 0.5f, 1};
    pin.Radius = 0.25f;
    pin.QuadMin = {-0.5f, -1};
    pin.QuadMax = {0.5f, 0};
    const int index = arts->Add("pin", pin);
    ASSERT_EQ(index, SpriteArtTable::kBuiltIns);
    EXPECT_EQ(arts->Add("pin", pin), -1) << "a name is one look";
    engine.SetSpriteArts(arts);

    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) errors.push_back(line);
    });
    SpriteRenderer& sprite = Sprite("Pin", 0, {0.5f, 1, 1, 1});
    sprite.Sprite = "pin";
    sprite.Size = {2, 2};
    sprite.GetTransform().SetPosition({3, 4, 0});
    Sprite("Typo", 0, {1, 1, 1, 1}).Sprite = "pni";
    GameObject& image = Element("Image", nullptr, {0.5f, 0.5f}, {0, 0}, {200, 100});
    image.AddComponent<UiImage>().Sprite = "pin";
    Element("Unknown", nullptr, {0.5f, 0.5f}, {0, 0}, {200, 100}).AddComponent<UiImage>().Sprite =
        "pni";
    SceneCollector collector(nullptr, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        DrawList list;
        collector.Collect(engine, kView, list);
        EXPECT_EQ(list.arts, arts);
        ASSERT_EQ(list.under.QuadCount(), 2u) << "the backdrop and the known sprite only";
        const QuadVertex* q = &list.under.vertices[4];
        EXPECT_EQ(int(q[0].params.x), index);
        EXPECT_EQ(q[0].params.w, 0.25f);
        EXPECT_EQ(q[0].color, Vec4(0.5f, 0.5f, 0.5f, 1)) << "the tint times the look's colour";
        // Two units wide, hanging below its pivot.
        EXPECT_NEAR(q[0].position.x, 2, 1e-5f);
        EXPECT_NEAR(q[0].position.y, 2, 1e-5f);
        EXPECT_NEAR(q[2].position.x, 4, 1e-5f);
        EXPECT_NEAR(q[2].position.y, 4, 1e-5f);
        ASSERT_EQ(list.ui.QuadCount(), 1u);
        EXPECT_EQ(int(list.ui.vertices[0].params.x), index);
        // The radius follows the canvas: half the reference canvas, half the radius.
        EXPECT_FLOAT_EQ(list.ui.vertices[0].params.w, 0.125f);
    }
    Log::RemoveSink(sink);
    ASSERT_EQ(errors.size(), 1u) << "said once, not every frame";
    EXPECT_NE(errors[0].find("no sprite art named \"pni\""), std::string::npos) << errors[0];
}

TEST_F(UiLayoutTest, RootsDrawInTheOrderTheyWereMadeAlsoInReusedSlots) {
    // A reload frees the old scene's objects and the new one takes their slots, the most
    // recently freed first: the popup made before the panels must still draw under them.
    std::vector<GameObject*> old;
    for (int i = 0; i < 3; ++i) old.push_back(&engine.CreateObject("Old" + std::to_string(i)));
    for (GameObject* go : old) engine.DestroyImmediate(*go);
    GameObject& popup = Element("Popup", nullptr, {0.5f, 0.5f}, {0, 0}, {900, 320});
    GameObject& panel = Element("Panel", nullptr, {0.5f, 0.5f}, {0, 0}, {900, 1400});
    ASSERT_GT(popup.Id().Index, panel.Id().Index) << "the slots were not reused last-freed first";
    popup.AddComponent<UiImage>().Color = {1, 0, 0, 1};
    panel.AddComponent<UiImage>().Color = {0, 1, 0, 1};
    const DrawList list = Collect();
    ASSERT_EQ(list.ui.QuadCount(), 2u);
    EXPECT_EQ(list.ui.vertices[0].color, Vec4(1, 0, 0, 1)) << "the panel is drawn under the popup";
    EXPECT_EQ(list.ui.vertices[4].color, Vec4(0, 1, 0, 1));
}

TEST_F(UiLayoutTest, ARegionThatClipsCutsTheArtOfWhatItHoldsAtItsEdge) {
    // Without an adaptive layout a region is the whole view: the element pokes out of the view
    // on the right, and a clipping region cuts it there; one that does not clip leaves it
    // whole.
    for (bool clips : {false, true}) {
        SCOPED_TRACE(clips ? "clipping" : "not clipping");
        GameObject& region = engine.CreateObject("Region");
        region.AddComponent<UiRegion>().Clip = clips;
        GameObject& image =
            Element("Image", &region.GetTransform(), {0.5f, 0.5f}, {540, 0}, {1080, 200});
        image.AddComponent<UiImage>();
        const DrawList list = Collect();
        ASSERT_EQ(list.ui.QuadCount(), 1u);
        const QuadVertex* v = list.ui.vertices.data();
        EXPECT_EQ(v[0].position.x, 270);
        EXPECT_EQ(v[2].position.x, clips ? kView.x : 810);
        EXPECT_EQ(v[2].uv.x, clips ? 0.5f : 1.0f) << "the art keeps its place";
        EXPECT_EQ(v[0].params.y, 540) << "the art keeps its size";
        engine.DestroyImmediate(region);
    }
}

TEST_F(UiLayoutTest, LabelsDrawGlyphsWhenTheFontIsThere) {
    GameObject& label = Element("Label", nullptr, {0.5f, 0.5f}, {0, 0}, {860, 200});
    auto& l = label.AddComponent<Label>();
    l.Text = "<b>WIN</b>";
    l.FontSize = 72;
    EXPECT_TRUE(Collect(nullptr).ui.Empty());
    FontAtlas font;
    ASSERT_TRUE(font.Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                          UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf"));
    const DrawList list = Collect(&font);
    ASSERT_EQ(list.ui.QuadCount(), 3u);
    for (const QuadVertex& v : list.ui.vertices) EXPECT_EQ(int(v.params.x), SpriteArtTable::kText);
    // 72 reference pixels in a half-size view: glyphs about 36 pixels tall, padding included.
    const float height = list.ui.vertices[2].position.y - list.ui.vertices[0].position.y;
    EXPECT_GT(height, 25);
    EXPECT_LT(height, 50);
}

TEST_F(UiLayoutTest, ALabelIsLaidOutAgainOnlyWhenItsTextSizeOrBoxChanged) {
    FontAtlas font;
    ASSERT_TRUE(font.Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                          UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf"));
    GameObject& go = Element("Label", nullptr, {0.5f, 0.5f}, {0, 0}, {860, 200});
    auto& label = go.AddComponent<Label>();
    label.Text = "Rows 3";
    SceneCollector collector(&font, nullptr);
    DrawList list;
    auto frame = [&] {
        collector.Collect(engine, kView, list);
        return list.ui.vertices;
    };
    const std::vector<QuadVertex> first = frame();
    ASSERT_EQ(collector.LabelLayouts(), 1);
    // Each case changes one thing, then the frame after it changes nothing.
    struct Case {
        const char* what;
        std::function<void()> change;
        long layouts;  ///< after the change
    };
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"moved",
         [&] {
             go.GetComponent<RectTransform>()->AnchoredPosition = {40, -30};
         },
         1},
        {"faded", [&] { label.Color.a = 0.5f; }, 1},
        {"new text", [&] { label.Text = "Rows 4"; }, 2},
        {"bigger", [&] { label.FontSize = 80; }, 3},
        {"wider box",
         [&] {
             go.GetComponent<RectTransform>()->SizeDelta = {900, 200};
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        frame();
        EXPECT_EQ(collector.LabelLayouts(), c.layouts);
        frame();
        EXPECT_EQ(collector.LabelLayouts(), c.layouts);
    }
    // A kept layout draws where a fresh one would: a new collector lays out the moved label
    // anew.
    SceneCollector fresh(&font, nullptr);
    DrawList freshList;
    fresh.Collect(engine, kView, freshList);
    const std::vector<QuadVertex> kept = frame();
    ASSERT_EQ(kept.size(), freshList.ui.vertices.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(glm::distance(kept[i].position, freshList.ui.vertices[i].position), 0, 1e-3);
    EXPECT_NE(first.front().position, kept.front().position);
}

}  // namespace
}  // namespace upshot::render
