#pragma once
/// An on-screen hand for demo recordings: follows the pointer, tilts while the pointer is held
/// and fades in and out on a key. The hand rectangle is anchored at the canvas centre and
/// placed in the canvas's reference pixels (UiCanvas), so it stays on the pointer at any view
/// size, also after a resize.

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace upshot {

class UA_Hand : public Cloneable<UA_Hand, Behaviour> {
public:
    /// Moved to the pointer.
    Handle<RectTransform> handPositionHolder;
    /// Added to the hand position, reference pixels of the canvas.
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

    /// Fades the hand in or out (as its key does).
    void Show(bool visible);
    bool Visible() const { return isHandVisible; }

protected:
    void Start() override;
    void Update() override;

private:
    Vec3 currentMousePos{0, 0, 0};
    /// The pointer's offset from the view centre, in reference pixels of the canvas.
    Vec2 currentHandPos{0, 0};
    /// Half the view size in pixels, as of the last frame.
    float halfWidth = 0;
    float halfHeight = 0;
    bool isHandVisible = false;
};

}  // namespace upshot
