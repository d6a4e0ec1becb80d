#pragma once
/// User-interface scene data: rich-text labels, images and view groups. The window backend lays
/// them out and draws them; headless builds keep the state only.

#include <string>

#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

/// Places a UI element relative to its anchor on the screen, in reference pixels of a
/// 1080 x 1920 portrait canvas (the backend scales to the window).
class RectTransform final : public Cloneable<RectTransform> {
public:
    Vec2 anchor{0.5f, 0.5f};      ///< fraction of the canvas: (0, 0) bottom left
    Vec2 anchoredPosition{0, 0};  ///< offset from the anchor
    Vec2 sizeDelta{100, 100};     ///< width and height
};

/// A text label; `<b>...</b>` marks bold runs.
class Label final : public Cloneable<Label>, public AlphaTarget {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 64;  ///< reference pixels

    void SetAlpha(float alpha) override { color.a = alpha; }
    float Alpha() const override { return color.a; }
};

/// An image: a named sprite tinted with a colour.
class UiImage final : public Cloneable<UiImage>, public AlphaTarget {
public:
    std::string sprite;
    Color color{1, 1, 1, 1};

    void SetAlpha(float alpha) override { color.a = alpha; }
    float Alpha() const override { return color.a; }
};

/// A view group: the opacity and interactivity of everything below it.
class CanvasGroup final : public Cloneable<CanvasGroup>, public AlphaTarget {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void SetAlpha(float a) override { alpha = a; }
    float Alpha() const override { return alpha; }
};

}  // namespace upshot
