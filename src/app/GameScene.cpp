#include "app/GameScene.h"

#include "effects/CubeController.h"
#include "effects/ScaleAnimator.h"
#include "effects/UA_Hand.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/Camera.h"
#include "platform/Ui.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

GameObject& MakeSprite(Engine& engine, const char* name, const SpriteData& s,
                       Transform* parent = nullptr) {
    GameObject& go = engine.CreateObject(name, parent);
    go.transform().SetLocalPosition(s.Position);
    go.transform().SetLocalRotation(QuatFromEulerDegrees(s.EulerAngles));
    auto& sprite = go.AddComponent<SpriteRenderer>();
    sprite.Sprite = s.Sprite;
    sprite.Color = s.Tint;
    sprite.Size = s.Size;
    sprite.SortingOrder = s.SortingOrder;
    return go;
}

std::shared_ptr<const AnimatorController> Controller(const SceneData& data,
                                                     const std::string& name) {
    auto it = data.Animators.find(name);
    return it == data.Animators.end() ? nullptr : it->second;
}

}  // namespace

void BuildGameScene(Engine& engine, const SceneData& data) {
    // Camera first: the drawing controller finds it at its creation.
    GameObject& cameraObject = engine.CreateObject("Main Camera");
    cameraObject.transform().SetPosition(data.Camera.Position);
    cameraObject.transform().SetRotation(QuatFromEulerDegrees(data.Camera.EulerAngles));
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.FieldOfView = data.Camera.FieldOfView;
    camera.BackgroundColor = data.Camera.Background;

    for (size_t i = 0; i < data.Backgrounds.size(); ++i)
        MakeSprite(engine, ("Background" + std::to_string(i)).c_str(), data.Backgrounds[i]);

    GameObject& instances = engine.CreateObject("Instances");

    // The fractured cube: pieces, each a box with a body.
    GameObject& fractured = engine.CreateTemplate("FracturedCube");
    for (size_t i = 0; i < data.FracturedCube.size(); ++i) {
        const FracturePiece& p = data.FracturedCube[i];
        GameObject& piece =
            engine.CreateObject("Piece" + std::to_string(i), &fractured.transform());
        piece.transform().SetLocalPosition(p.Position);
        auto& mesh = piece.AddComponent<MeshRenderer>();
        mesh.MeshScale = p.Size;
        auto& collider = piece.AddComponent<BoxCollider>();
        collider.SetSize(p.Size);
        piece.AddComponent<Rigidbody>();
    }

    // The cube: its behaviour, its scale animator and the visible child that wobbles.
    GameObject& cubeTemplate = engine.CreateTemplate("Cube");
    GameObject& visual = engine.CreateObject("Visual", &cubeTemplate.transform());
    auto& mesh = visual.AddComponent<MeshRenderer>();
    mesh.MeshScale = data.Cube.MeshScale;
    auto& cube = cubeTemplate.AddComponent<CubeController>();
    cube.FracturedPrefab = ObjectHandle(&fractured);
    cube.CubeRenderer = Handle<MeshRenderer>(&mesh);
    cube.Child = ObjectHandle(&visual);
    cube.ExplosionForce = data.Cube.ExplosionForce;
    cube.ExplosionRadius = data.Cube.ExplosionRadius;
    cube.ExplosionUpwardsModifier = data.Cube.ExplosionUpwardsModifier;
    cube.SpringSimulator3D.damping = data.Cube.SpringDamping;
    cube.SpringSimulator3D.mass = data.Cube.SpringMass;
    cube.SpringSimulator3D.stiffness = data.Cube.SpringStiffness;
    auto& scale = cubeTemplate.AddComponent<ScaleAnimator>();
    scale.FadeInCurve = data.Cube.FadeInCurve;
    scale.FadeOutCurve = data.Cube.FadeOutCurve;
    scale.Duration = data.Cube.Duration;
    scale.RandomVariation = data.Cube.RandomVariation;
    scale.DestroyAfterFadeOut = data.Cube.DestroyAfterFadeOut;

    GameObject& highlight = MakeSprite(engine, "ColumnHighlight", data.ColumnHighlight);

    GameObject& warning = MakeSprite(engine, "Warning", data.Warning);
    warning.SetActive(false);
    auto& warningAnimator = warning.AddComponent<Animator>();
    warningAnimator.Controller = Controller(data, data.WarningController);

    GameObject& overlay = MakeSprite(engine, "TutorialOverlay", data.TutorialOverlay);
    overlay.SetActive(false);
    GameObject& hand = MakeSprite(engine, "TutorialHand", data.TutorialHand);
    hand.SetActive(false);
    if (!data.TutorialHandController.empty()) {
        auto& handAnimator = hand.AddComponent<Animator>();
        handAnimator.Controller = Controller(data, data.TutorialHandController);
        handAnimator.Play("Hint");
    }

    GameObject& particles = engine.CreateObject("WinParticles");
    particles.transform().SetPosition(data.WinParticlesPosition);
    auto& winParticles = particles.AddComponent<ParticleSystem>();
    winParticles.Settings = data.WinParticles;

    // The popup UI: one image, one label, one animation controller.
    GameObject& ui = engine.CreateObject("UI");
    ui.SetActive(false);
    GameObject& popup = engine.CreateObject("Popup", &ui.transform());
    auto& popupAnimator = popup.AddComponent<Animator>();
    popupAnimator.Controller = Controller(data, data.PopupController);
    GameObject& image = engine.CreateObject("Image", &popup.transform());
    image.AddComponent<RectTransform>().SizeDelta = Vec2(900, 320);
    image.AddComponent<UiImage>().Sprite = "popup";
    image.SetActive(false);
    GameObject& labelObject = engine.CreateObject("Label", &popup.transform());
    labelObject.AddComponent<RectTransform>().SizeDelta = Vec2(860, 200);
    auto& label = labelObject.AddComponent<Label>();
    label.Color = data.PopupLabelColor;
    label.FontSize = data.PopupLabelSize;
    auto& uiController = ui.AddComponent<UiController>();
    uiController.PopupAnimation = Handle<Animator>(&popupAnimator);
    uiController.MissionText = Handle<Label>(&label);
    uiController.Image = ObjectHandle(&image);
    if (data.RecordingHand.Enabled) {
        // Group > position holder (follows the pointer) > rotation holder (tilts) with the image.
        GameObject& group = engine.CreateObject("RecordingHand", &ui.transform());
        auto& canvasGroup = group.AddComponent<CanvasGroup>();
        canvasGroup.Interactable = false;
        canvasGroup.BlocksRaycasts = false;
        GameObject& position = engine.CreateObject("Position", &group.transform());
        position.AddComponent<RectTransform>().SizeDelta = data.RecordingHand.Size;
        GameObject& rotation = engine.CreateObject("Rotation", &position.transform());
        rotation.AddComponent<RectTransform>().SizeDelta = data.RecordingHand.Size;
        auto& handImage = rotation.AddComponent<UiImage>();
        handImage.Sprite = data.RecordingHand.Sprite;
        handImage.Color = data.RecordingHand.Tint;
        auto& hand = group.AddComponent<UA_Hand>();
        hand.handPositionHolder = Handle<RectTransform>(position.GetComponent<RectTransform>());
        hand.handRotationHolder = Handle<RectTransform>(rotation.GetComponent<RectTransform>());
        hand.handHolderGroup = Handle<CanvasGroup>(&canvasGroup);
        hand.posOffset = data.RecordingHand.Offset;
        hand.showHideKey = KeyFromName(data.RecordingHand.Key);
    }
    ui.SetActive(true);

    // The game manager last, with the drawing controller after it on the same object.
    GameObject& game = engine.CreateObject("GameManager");
    game.SetActive(false);
    auto& gm = game.AddComponent<GameManager>();
    gm.Configuration = data.Configuration;
    gm.CubePrefab = ObjectHandle(&cubeTemplate);
    gm.TargetColumnsSpriteRenderer =
        Handle<SpriteRenderer>(highlight.GetComponent<SpriteRenderer>());
    gm.UiController = Handle<UiController>(&uiController);
    gm.InstancesContainer = ObjectHandle(&instances);
    gm.WarningAnimator = Handle<Animator>(&warningAnimator);
    gm.WinParticles = Handle<ParticleSystem>(&winParticles);
    gm.TutorialOverlay = ObjectHandle(&overlay);
    gm.TutorialHand = ObjectHandle(&hand);
    auto& drawing = game.AddComponent<DrawingController>();
    auto material = data.Materials.find(data.CubeDrawingMaterial);
    if (material != data.Materials.end()) drawing.CubeDrawingMaterial = material->second;
    drawing.DrawingCancellationZoneHeight = data.DrawingCancellationZoneHeight;
    game.SetActive(true);
}

void RegisterGameScene(Engine& engine, std::shared_ptr<const SceneData> data) {
    engine.RegisterScene(kGameSceneName, [data](Engine& e) { BuildGameScene(e, *data); });
}

}  // namespace upshot
