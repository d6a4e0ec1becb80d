#include "effects/UA_Hand.h"

#include "platform/Engine.h"
#include "platform/Tween.h"
#include "platform/UiCanvas.h"

namespace upshot {

namespace {
Quat TiltAboutZ(float degrees) {
    return QuatFromEulerDegrees(Vec3(0, 0, degrees));
}
}  // namespace

void UA_Hand::Start() {
    const Vec2 screen = GetGameObject().GetEngine().Input().ScreenSize;
    halfHeight = screen.y * 0.5f;
    halfWidth = screen.x * 0.5f;
    if (RectTransform* r = handRotationHolder.Get())
        r->GetTransform().SetLocalRotation(TiltAboutZ(normalZRotation));
    isHandVisible = startVisible;
    if (CanvasGroup* group = handHolderGroup.Get()) group->SetAlpha(startVisible ? 1.0f : 0.0f);
}

void UA_Hand::Update() {
    Engine& engine = GetGameObject().GetEngine();
    // The hand follows the board's pointer: the player's, or the drawings of a watched replay.
    const InputState& input = engine.BoardInput();
    // The view may have been resized since the last frame.
    halfWidth = input.ScreenSize.x * 0.5f;
    halfHeight = input.ScreenSize.y * 0.5f;
    currentMousePos = Vec3(input.PointerPosition, 0);
    // The hand rectangle is placed in the canvas's reference pixels, which the backend scales
    // to the view: the pointer's offset from the view centre, in those units.
    currentHandPos = UiCanvas::FromViewPoint(Vec2(currentMousePos), input.ScreenSize,
                                             engine.LayoutFor(input.ScreenSize));
    if (RectTransform* r = handPositionHolder.Get())
        r->AnchoredPosition = currentHandPos + posOffset;

    if (RectTransform* r = handRotationHolder.Get()) {
        if (input.PointerPressed)
            Tweens::Of(engine).LocalRotate(r->GetTransform(), TiltAboutZ(downZRotation),
                                           rotationAnimTime);
        if (input.PointerReleased)
            Tweens::Of(engine).LocalRotate(r->GetTransform(), TiltAboutZ(normalZRotation),
                                           rotationAnimTime);
    }

    if (showHideKey != Key::None && engine.Input().KeyPressed(showHideKey)) Show(!isHandVisible);
}

void UA_Hand::Show(bool visible) {
    if (visible == isHandVisible) return;
    if (CanvasGroup* group = handHolderGroup.Get())
        Tweens::Of(GetGameObject().GetEngine())
            .Fade(*group, visible ? 1.0f : 0.0f, showHideAnimTime);
    isHandVisible = visible;
}

}  // namespace upshot
