#pragma once
/// An on-screen hand for demo recordings: follows the pointer, tilts while the pointer is held
/// and fades in and out on a key. Assumes a canvas in screen pixels with the hand rectangle
/// anchored at the screen centre.

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace upshot {

class UA_Hand : public Cloneable<UA_Hand, Behaviour> {
public:
    /// Moved to the pointer.
    Handle<RectTransform> handPositionHolder;
    /// Added to the hand position, pixels.
    Vec2 posOffset{0, 0};
    /// Tilted on press and release.
    Handle<RectTransform> handRotationHolder;
    /// Tilt while not pressed, degrees about z.
    float normalZRotation = -5;
    /// Tilt while pressed, degrees about z.
    float downZRotation = 15;
    /// Length of a tilt tween, seconds.
    float rotationAnimTime = 0.4f;
    /// Shows and hides the hand.
    Handle<CanvasGroup> handHolderGroup;
    bool startVisible = false;
    /// Toggles visibility; Key::None for no key.
    Key showHideKey = Key::None;
    /// Length of a fade tween, seconds.
    float showHideAnimTime = 0.2f;

protected:
    void Start() override;
    void Update() override;

private:
    Vec3 currentMousePos{0, 0, 0};
    Vec2 currentHandPos{0, 0};
    float halfWidth = 0;
    float halfHeight = 0;
    bool isHandVisible = false;
};

}  // namespace upshot
