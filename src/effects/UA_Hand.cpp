#include "effects/UA_Hand.h"

#include "platform/Engine.h"
#include "platform/Tween.h"

namespace upshot {

namespace {
Quat TiltAboutZ(float degrees) {
    return QuatFromEulerDegrees(Vec3(0, 0, degrees));
}
}  // namespace

void UA_Hand::Start() {
    const Vec2 screen = gameObject().engine().Input().ScreenSize;
    halfHeight = screen.y * 0.5f;
    halfWidth = screen.x * 0.5f;
    if (RectTransform* r = handRotationHolder.Get())
        r->transform().SetLocalRotation(TiltAboutZ(normalZRotation));
    isHandVisible = startVisible;
    if (CanvasGroup* group = handHolderGroup.Get()) group->SetAlpha(startVisible ? 1.0f : 0.0f);
}

void UA_Hand::Update() {
    Engine& engine = gameObject().engine();
    const InputState& input = engine.Input();
    currentMousePos = Vec3(input.PointerPosition, 0);
    currentHandPos = Vec2(currentMousePos.x - halfWidth, currentMousePos.y - halfHeight);
    if (RectTransform* r = handPositionHolder.Get())
        r->AnchoredPosition = currentHandPos + posOffset;

    if (RectTransform* r = handRotationHolder.Get()) {
        if (input.PointerPressed)
            Tweens::Of(engine).LocalRotate(r->transform(), TiltAboutZ(downZRotation),
                                           rotationAnimTime);
        if (input.PointerReleased)
            Tweens::Of(engine).LocalRotate(r->transform(), TiltAboutZ(normalZRotation),
                                           rotationAnimTime);
    }

    if (showHideKey != Key::None && input.KeyPressed(showHideKey)) {
        if (CanvasGroup* group = handHolderGroup.Get())
            Tweens::Of(engine).Fade(*group, isHandVisible ? 0.0f : 1.0f, showHideAnimTime);
        isHandVisible = !isHandVisible;
    }
}

}  // namespace upshot
