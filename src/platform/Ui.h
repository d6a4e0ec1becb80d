#pragma once
/// User-interface scene data: rich-text labels, images and view groups. The window backend lays
/// them out and draws them; headless builds keep the state only.

#include <string>

#include "platform/GameObject.h"
#include "platform/Rendering.h"
#include "platform/UiEvents.h"

namespace upshot {

/// Places a UI element relative to its anchor on the screen, in reference pixels of a
/// 1080 x 1920 portrait canvas (the backend scales to the window).
class RectTransform final : public Cloneable<RectTransform> {
public:
    Vec2 Anchor{0.5f, 0.5f};      ///< fraction of the canvas: (0, 0) bottom left
    Vec2 AnchoredPosition{0, 0};  ///< offset from the anchor
    Vec2 SizeDelta{100, 100};     ///< width and height
};

/// A part of the screen that the layout places (the strips of the HUD, the board, the safe
/// area); the element's children are laid out in it. On a screen without an adaptive layout
/// every region is the whole canvas, so its children sit where they would as roots.
class UiRegion final : public Cloneable<UiRegion> {
public:
    enum class Area { Screen, Safe, Board, Top, Bottom, Panels };
    Area Region = Area::Safe;
    /// What the region holds is drawn only inside it (a popup over the board, however it scales,
    /// never covers the HUD beside it).
    bool Clip = false;
};

/// Keeps an element's centre over a point of the world (the board's strip) wherever the camera
/// shows it, on a screen with an adaptive layout; elsewhere its anchors place it.
class UiWorldAnchor final : public Cloneable<UiWorldAnchor> {
public:
    Vec3 World{0, 0, 0};
};

/// A text label; `<b>...</b>` marks bold runs.
class Label final : public Cloneable<Label>, public AlphaTarget {
public:
    std::string Text;
    upshot::Color Color{1, 1, 1, 1};
    float FontSize = 64;  ///< reference pixels

    void SetAlpha(float alpha) override { Color.a = alpha; }
    float Alpha() const override { return Color.a; }
};

/// An image: a named sprite tinted with a colour.
class UiImage final : public Cloneable<UiImage>, public AlphaTarget {
public:
    std::string Sprite;
    upshot::Color Color{1, 1, 1, 1};

    void SetAlpha(float alpha) override { Color.a = alpha; }
    float Alpha() const override { return Color.a; }
};

/// A control that answers a press over its rectangle (the object's RectTransform): the UI event
/// dispatcher invokes OnClick for the topmost interactable button under a press.
class UiButton final : public Cloneable<UiButton> {
public:
    bool Interactable = true;
    BindableEvent OnClick;
};

/// A view group: the opacity and interactivity of everything below it.
class CanvasGroup final : public Cloneable<CanvasGroup>, public AlphaTarget {
public:
    bool Interactable = true;
    bool BlocksRaycasts = true;

    /// The opacity, 0 to 1, applied to everything below the group.
    void SetAlpha(float alpha) override { _alpha = alpha; }
    float Alpha() const override { return _alpha; }

private:
    float _alpha = 1;
};

}  // namespace upshot
