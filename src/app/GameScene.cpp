#include "app/GameScene.h"

#include <algorithm>
#include <utility>

#include "app/ReplayRecorder.h"
#include "app/ReplayViewer.h"
#include "app/SpriteArtData.h"
#include "effects/CubeController.h"
#include "effects/DebrisBounds.h"
#include "effects/GameAudio.h"
#include "effects/ScaleAnimator.h"
#include "effects/UA_Hand.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "input/DrawingFeedback.h"
#include "input/LandingGhost.h"
#include "platform/Camera.h"
#include "platform/Ui.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "ui/AccessibilityAids.h"
#include "ui/FitInRegion.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

GameObject& MakeSprite(Engine& engine, const char* name, const SpriteData& s,
                       Transform* parent = nullptr) {
    GameObject& go = engine.CreateObject(name, parent);
    go.GetTransform().SetLocalPosition(s.Position);
    go.GetTransform().SetLocalRotation(QuatFromEulerDegrees(s.EulerAngles));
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

/// The largest scale the controller's clips give anything (at least 1): a popup's overshoot.
float LargestScale(const SceneData& data, const std::string& name) {
    float largest = 1;
    if (const auto controller = Controller(data, name))
        for (const AnimationClip& clip : controller->Clips)
            for (const AnimationTrack& track : clip.Tracks)
                if (track.Property == TrackProperty::LocalScale)
                    for (const CurveKey& key : track.Curve.Keys())
                        largest = std::max(largest, key.Value);
    return largest;
}

/// Camera first: the drawing controller finds it at its creation.
Camera& MakeCamera(Engine& engine, const SceneData& data) {
    GameObject& cameraObject = engine.CreateObject("Main Camera");
    cameraObject.GetTransform().SetPosition(data.Camera.Position);
    cameraObject.GetTransform().SetRotation(QuatFromEulerDegrees(data.Camera.EulerAngles));
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.FieldOfView = data.Camera.FieldOfView;
    camera.NearClip = data.Camera.NearClip;
    camera.FarClip = data.Camera.FarClip;
    camera.BackgroundColor = data.Camera.Background;
    // The board's frame is what every screen shape shows whole; the menus add what the HUD
    // needs around it.
    ScreenLayoutNeeds needs;
    needs.BoardMin = data.Camera.FrameMin;
    needs.BoardMax = data.Camera.FrameMax;
    needs.BoardZ = data.Camera.FrameZ;
    needs.MinCellPoints = data.Camera.MinCellPoints;
    engine.SetLayoutNeeds(needs);
    return camera;
}

/// The bands; returns the one that lights up as the cancellation strip (null when none is).
SpriteRenderer* MakeBackgrounds(Engine& engine, const SceneData& data) {
    SpriteRenderer* strip = nullptr;
    ScreenLayoutNeeds needs = engine.LayoutNeeds();
    needs.BoxLeft = needs.BoxRight = 0;
    for (size_t i = 0; i < data.Backgrounds.size(); ++i) {
        const SpriteData& b = data.Backgrounds[i];
        GameObject& band = MakeSprite(engine, ("Background" + std::to_string(i)).c_str(), b);
        if (!strip && b.Sprite == data.Feedback.StripBand)
            strip = band.GetComponent<SpriteRenderer>();
        // The boxes are drawn as far out as the widest band reaches.
        const float left = b.Position.x - b.Size.x * 0.5f, right = b.Position.x + b.Size.x * 0.5f;
        const bool first = !(needs.BoxRight > needs.BoxLeft);
        needs.BoxLeft = first ? left : std::min(needs.BoxLeft, left);
        needs.BoxRight = first ? right : std::max(needs.BoxRight, right);
    }
    engine.SetLayoutNeeds(needs);
    return strip;
}

/// The template a cleared cube breaks into: pieces, each a box with a body.
GameObject& MakeFracturedCube(Engine& engine, const SceneData& data) {
    GameObject& fractured = engine.CreateTemplate("FracturedCube");
    for (size_t i = 0; i < data.FracturedCube.size(); ++i) {
        const FracturePiece& p = data.FracturedCube[i];
        GameObject& piece =
            engine.CreateObject("Piece" + std::to_string(i), &fractured.GetTransform());
        piece.GetTransform().SetLocalPosition(p.Position);
        auto& mesh = piece.AddComponent<MeshRenderer>();
        mesh.MeshScale = p.Size;
        auto& collider = piece.AddComponent<BoxCollider>();
        collider.SetSize(p.Size);
        piece.AddComponent<Rigidbody>();
    }
    // The pieces shrink away before they could cover the band the player draws on again.
    // A late frame's physics steps the pieces in fewer, longer steps: they are decoration.
    if (PhysicsWorld* physics = PhysicsWorld::Of(engine))
        physics->SetLongestStep(data.FracturedCubeLongestStep);
    auto& bounds = fractured.AddComponent<DebrisBounds>();
    bounds.EdgeY = float(data.Configuration->DrawingAreaHeight) - 0.5f;
    bounds.EdgeZ = data.Camera.FrameZ;
    // The renderer cuts the pieces at the board's frame, its sides no further out than the
    // backgrounds reach: beyond them a piece is seen no more.
    const ScreenLayoutNeeds& needs = engine.LayoutNeeds();
    if (needs.HasBoard()) {
        bounds.SideLeft = needs.BoardMin.x;
        bounds.SideRight = needs.BoardMax.x;
        if (needs.BoxRight > needs.BoxLeft) {
            bounds.SideLeft = std::max(bounds.SideLeft, needs.BoxLeft);
            bounds.SideRight = std::min(bounds.SideRight, needs.BoxRight);
        }
    }
    return fractured;
}

/// The cube template: its behaviour, its scale animator and the visible child that wobbles.
GameObject& MakeCubeTemplate(Engine& engine, const SceneData& data, GameObject& fractured) {
    GameObject& cubeTemplate = engine.CreateTemplate("Cube");
    GameObject& visual = engine.CreateObject("Visual", &cubeTemplate.GetTransform());
    auto& mesh = visual.AddComponent<MeshRenderer>();
    mesh.MeshScale = data.Cube.MeshScale;
    mesh.ShowsSymbol = true;  // the debris pieces do not: a symbol in eight parts tells nothing
    auto& cube = cubeTemplate.AddComponent<CubeController>();
    cube.FracturedPrefab = ObjectHandle(&fractured);
    cube.CubeRenderer = Handle<MeshRenderer>(&mesh);
    cube.Child = ObjectHandle(&visual);
    cube.ExplosionForce = data.Cube.ExplosionForce;
    cube.ExplosionRadius = data.Cube.ExplosionRadius;
    cube.ExplosionUpwardsModifier = data.Cube.ExplosionUpwardsModifier;
    cube.PieceCollisions = data.FracturedCubeCollisions;
    cube.SpringSimulator3D.damping = data.Cube.SpringDamping;
    cube.SpringSimulator3D.mass = data.Cube.SpringMass;
    cube.SpringSimulator3D.stiffness = data.Cube.SpringStiffness;
    cube.ReducedMotion = data.Cube.ReducedMotion;
    auto& scale = cubeTemplate.AddComponent<ScaleAnimator>();
    scale.FadeInCurve = data.Cube.FadeInCurve;
    scale.FadeOutCurve = data.Cube.FadeOutCurve;
    scale.Duration = data.Cube.Duration;
    scale.RandomVariation = data.Cube.RandomVariation;
    scale.DestroyAfterFadeOut = data.Cube.DestroyAfterFadeOut;
    return cubeTemplate;
}

/// The column highlight, on a plane object at the data's depth: the drawing controller puts the
/// highlight at local depth 0, so it stays in the plane of the bands the player sees.
GameObject& MakeColumnHighlight(Engine& engine, const SceneData& data) {
    GameObject& plane = engine.CreateObject("ColumnHighlightPlane");
    plane.GetTransform().SetPosition(Vec3(0, 0, data.ColumnHighlight.Position.z));
    SpriteData sprite = data.ColumnHighlight;
    sprite.Position.z = 0;
    return MakeSprite(engine, "ColumnHighlight", sprite, &plane.GetTransform());
}

/// The danger warning, hidden until the game manager shows it, and the pulse over it, which
/// its show-up and hide clips switch on and off.
std::pair<Animator&, Animator&> MakeWarning(Engine& engine, const SceneData& data) {
    GameObject& warning = MakeSprite(engine, "Warning", data.Warning);
    warning.SetActive(false);
    GameObject& pulse = MakeSprite(engine, "Pulse", data.WarningPulse, &warning.GetTransform());
    pulse.SetActive(false);
    auto& pulseAnimator = pulse.AddComponent<Animator>();
    pulseAnimator.Controller = Controller(data, data.WarningPulseController);
    auto& warningAnimator = warning.AddComponent<Animator>();
    warningAnimator.Controller = Controller(data, data.WarningController);
    return {warningAnimator, pulseAnimator};
}

GameObject& MakeTutorialOverlay(Engine& engine, const SceneData& data) {
    GameObject& overlay = MakeSprite(engine, "TutorialOverlay", data.TutorialOverlay);
    overlay.SetActive(false);
    return overlay;
}

/// The tutorial's pointing hand, playing its hint while it is shown.
GameObject& MakeTutorialHand(Engine& engine, const SceneData& data) {
    GameObject& hand = MakeSprite(engine, "TutorialHand", data.TutorialHand);
    hand.SetActive(false);
    if (!data.TutorialHandController.empty()) {
        auto& handAnimator = hand.AddComponent<Animator>();
        handAnimator.Controller = Controller(data, data.TutorialHandController);
        handAnimator.Play("Hint");
    }
    return hand;
}

ParticleSystem& MakeWinParticles(Engine& engine, const SceneData& data) {
    GameObject& particles = engine.CreateObject("WinParticles");
    particles.GetTransform().SetPosition(data.WinParticlesPosition);
    auto& winParticles = particles.AddComponent<ParticleSystem>();
    winParticles.Settings = data.WinParticles;
    return winParticles;
}

/// The hand shown over recordings: group > position holder (follows the pointer) > rotation
/// holder (tilts) with the image.
void MakeRecordingHand(Engine& engine, const SceneData& data, GameObject& ui) {
    GameObject& group = engine.CreateObject("RecordingHand", &ui.GetTransform());
    auto& canvasGroup = group.AddComponent<CanvasGroup>();
    canvasGroup.Interactable = false;
    canvasGroup.BlocksRaycasts = false;
    GameObject& position = engine.CreateObject("Position", &group.GetTransform());
    position.AddComponent<RectTransform>().SizeDelta = data.RecordingHand.Size;
    GameObject& rotation = engine.CreateObject("Rotation", &position.GetTransform());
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

/// The popup UI: one image, one label, one animation controller, and the recording hand when
/// it is enabled. The canvas is activated once all of it is in place.
UiController& MakePopupUi(Engine& engine, const SceneData& data) {
    GameObject& ui = engine.CreateObject("UI");
    ui.SetActive(false);
    GameObject& popup = engine.CreateObject("Popup", &ui.GetTransform());
    // Over the board, wherever the screen's layout puts it, and never over the HUD around it.
    auto& region = popup.AddComponent<UiRegion>();
    region.Region = UiRegion::Area::Board;
    region.Clip = true;
    auto& popupAnimator = popup.AddComponent<Animator>();
    popupAnimator.Controller = Controller(data, data.PopupController);
    const Vec2 imageSize(900, 320);
    // Where the board is narrower than the popup at its largest, the popup shrinks to fit it,
    // and narrower still it keeps its words readable and wraps them.
    auto& fit = popup.AddComponent<FitInRegion>();
    fit.ContentSize = imageSize * LargestScale(data, data.PopupController);
    GameObject& image = engine.CreateObject("Image", &popup.GetTransform());
    image.AddComponent<RectTransform>().SizeDelta = imageSize;
    image.AddComponent<UiImage>().Sprite = kPanelSprite;
    image.SetActive(false);
    GameObject& labelObject = engine.CreateObject("Label", &popup.GetTransform());
    labelObject.AddComponent<RectTransform>().SizeDelta = Vec2(860, 200);
    auto& label = labelObject.AddComponent<Label>();
    label.Color = data.PopupLabelColor;
    label.FontSize = data.PopupLabelSize;
    fit.Words = Handle<Label>(&label);
    fit.Reflowed = {Handle<RectTransform>(image.GetComponent<RectTransform>()),
                    Handle<RectTransform>(labelObject.GetComponent<RectTransform>())};
    auto& uiController = ui.AddComponent<UiController>();
    uiController.PopupAnimation = Handle<Animator>(&popupAnimator);
    uiController.MissionText = Handle<Label>(&label);
    uiController.Image = ObjectHandle(&image);
    uiController.TutorialText = data.PopupTutorialText;
    uiController.OutOfTurnsText = data.PopupOutOfTurnsText;
    if (data.RecordingHand.Enabled) MakeRecordingHand(engine, data, ui);
    ui.SetActive(true);
    return uiController;
}

/// What the game manager is wired to.
struct GameManagerParts {
    GameObject& cubeTemplate;
    GameObject& highlight;
    UiController& ui;
    GameObject& instances;
    Animator& warning;
    ParticleSystem& winParticles;
    GameObject& tutorialOverlay;
    GameObject& tutorialHand;
};

/// The game manager last, with the drawing controller after it on the same object.
void MakeGameManager(Engine& engine, const SceneData& data, const GameManagerParts& parts) {
    GameObject& game = engine.CreateObject("GameManager");
    game.SetActive(false);
    auto& gm = game.AddComponent<GameManager>();
    gm.Configuration = data.Configuration;
    gm.CubePrefab = ObjectHandle(&parts.cubeTemplate);
    gm.TargetColumnsSpriteRenderer =
        Handle<SpriteRenderer>(parts.highlight.GetComponent<SpriteRenderer>());
    gm.UiController = Handle<UiController>(&parts.ui);
    gm.InstancesContainer = ObjectHandle(&parts.instances);
    gm.WarningAnimator = Handle<Animator>(&parts.warning);
    gm.WinParticles = Handle<ParticleSystem>(&parts.winParticles);
    gm.TutorialOverlay = ObjectHandle(&parts.tutorialOverlay);
    gm.TutorialHand = ObjectHandle(&parts.tutorialHand);
    auto& drawing = game.AddComponent<DrawingController>();
    auto material = data.Materials.find(data.CubeDrawingMaterial);
    if (material != data.Materials.end()) drawing.CubeDrawingMaterial = material->second;
    drawing.DrawingCancellationZoneHeight = data.DrawingCancellationZoneHeight;
    drawing.DrawingCancellationTolerance = data.DrawingCancellationTolerance;
    game.SetActive(true);
}

/// What refused input looks like: cell flashes in the plane of the strip, the strip lit with its
/// label while the pointer is in it. After the game manager, whose drawing controller it
/// follows.
void MakeDrawingFeedback(Engine& engine, const SceneData& data, SpriteRenderer* strip) {
    const SceneData::FeedbackData& d = data.Feedback;
    GameObject& plane = engine.CreateObject("FlashPlane");
    if (strip) plane.GetTransform().SetPosition(Vec3(0, 0, strip->GetTransform().Position().z));
    GameObject& ui = engine.CreateObject("DrawingFeedbackUI");
    GameObject& labelObject = engine.CreateObject("StripLabel", &ui.GetTransform());
    auto& rect = labelObject.AddComponent<RectTransform>();
    rect.SizeDelta = Vec2(600, d.StripTextSize * 1.5f);
    if (strip) labelObject.AddComponent<UiWorldAnchor>().World = strip->GetTransform().Position();
    auto& label = labelObject.AddComponent<Label>();
    label.Text = d.StripText;
    label.Color = d.StripTextColor;
    label.FontSize = d.StripTextSize;
    if (strip) {
        // Over the strip as the camera shows it on the reference portrait screen.
        const Vec2 reference(1080, 1920);
        if (const Camera* camera = Camera::Main())
            rect.Anchor =
                camera->WorldToScreenPoint(strip->GetTransform().Position(), reference) / reference;
    }
    // The words of a refusal, over the row above the drawing area, where the eyes are.
    GameObject& reasonObject = engine.CreateObject("ReasonLabel", &ui.GetTransform());
    auto& reasonRect = reasonObject.AddComponent<RectTransform>();
    reasonRect.SizeDelta = Vec2(900, d.ReasonTextSize * 1.5f);
    auto& reason = reasonObject.AddComponent<Label>();
    reason.Color = d.ReasonTextColor;
    reason.FontSize = d.ReasonTextSize;
    if (const Camera* camera = Camera::Main()) {
        const Vec2 reference(1080, 1920);
        const GameConfiguration& config = *data.Configuration;
        const Vec3 over(float(config.GridSize.x - 1) * 0.5f, float(config.DrawingAreaHeight), 0);
        reasonRect.Anchor = camera->WorldToScreenPoint(over, reference) / reference;
    }
    auto& feedback = engine.CreateObject("DrawingFeedback").AddComponent<DrawingFeedback>();
    feedback.Drawing = Handle<DrawingController>(GameManager::Instance()->GetDrawingController());
    feedback.FlashPlane = ObjectHandle(&plane);
    feedback.FlashSprite = d.FlashSprite;
    feedback.FlashSize = d.FlashSize;
    feedback.FlashSortingOrder = d.FlashSortingOrder;
    feedback.RefusedColor = d.RefusedColor;
    feedback.BusyColor = d.BusyColor;
    feedback.FlashDuration = d.FlashDuration;
    feedback.Strip = Handle<SpriteRenderer>(strip);
    feedback.StripLitColor = d.StripLitColor;
    feedback.StripLabel = Handle<Label>(&label);
    feedback.ReasonLabel = Handle<Label>(&reason);
    // The landing's ghost, in front of the bands (where the flashes are) but behind the cubes.
    GameObject& ghostPlane = engine.CreateObject("GhostPlane");
    ghostPlane.GetTransform().SetPosition(Vec3(0, 0, -0.05f));
    auto& ghost = engine.CreateObject("LandingGhost").AddComponent<LandingGhost>();
    ghost.Drawing = feedback.Drawing;
    ghost.Plane = ObjectHandle(&ghostPlane);
    ghost.GhostColor = d.GhostColor;
    ghost.LosingColor = d.GhostLosingColor;
    ghost.MarkColor = d.GhostLosingColor;
    feedback.ShortDrawingText = d.ShortDrawingText;
    feedback.TutorialCellText = d.TutorialCellText;
    feedback.ReasonDuration = d.ReasonDuration;
}

}  // namespace

// The order of creation is the order of the scene's objects (and of their first frames).
void BuildGameScene(Engine& engine, const SceneData& data, const AppCapabilities& capabilities,
                    const GameSoundBank* sounds) {
    engine.SetSpriteArts(data.Sprites);
    Camera& camera = MakeCamera(engine, data);
    SpriteRenderer* strip = MakeBackgrounds(engine, data);
    GameObject& instances = engine.CreateObject("Instances");
    GameObject& fractured = MakeFracturedCube(engine, data);
    GameObject& cubeTemplate = MakeCubeTemplate(engine, data, fractured);
    GameObject& highlight = MakeColumnHighlight(engine, data);
    auto [warning, warningPulse] = MakeWarning(engine, data);
    GameObject& overlay = MakeTutorialOverlay(engine, data);
    GameObject& hand = MakeTutorialHand(engine, data);
    ParticleSystem& winParticles = MakeWinParticles(engine, data);
    UiController& ui = MakePopupUi(engine, data);
    // Before the game manager: its creation shows the first popup, which the audio plays.
    if (sounds) {
        GameObject& audioObject = engine.CreateObject("Audio");
        audioObject.SetActive(false);
        auto& audio = audioObject.AddComponent<GameAudio>();
        audio.Sounds = *sounds;
        audio.Ui = Handle<UiController>(&ui);
        audioObject.SetActive(true);
    }
    MakeGameManager(engine, data,
                    {cubeTemplate, highlight, ui, instances, warning, winParticles, overlay, hand});
    MakeDrawingFeedback(engine, data, strip);
    BuildGameMenus(engine, data, capabilities);
    // Last, so that every object of the scene before it keeps its place.
    auto& aids = engine.CreateObject("AccessibilityAids").AddComponent<AccessibilityAids>();
    aids.SceneCamera = Handle<Camera>(&camera);
    // A watched replay is someone's recorded game, not one to record again.
    const bool watched = GameManager::Instance() && GameManager::Instance()->Watched();
    if (capabilities.RecordReplays && !watched)
        engine.CreateObject("ReplayRecorder").AddComponent<ReplayRecorder>().DataHash =
            data.RulesHash;
    aids.WarningPulse = Handle<Animator>(&warningPulse);
    aids.Apply();
    ReplayViewer::AddToScene(engine);
}

void RegisterGameScene(Engine& engine, std::shared_ptr<const SceneData> data,
                       AppCapabilities capabilities, std::optional<GameSoundBank> sounds) {
    engine.RegisterScene(kGameSceneName, [data, capabilities, sounds](Engine& e) {
        BuildGameScene(e, *data, capabilities, sounds ? &*sounds : nullptr);
    });
}

}  // namespace upshot
