#include "ui/FitInRegion.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/ScreenLayout.h"
#include "platform/UiCanvas.h"

namespace upshot {

void FitInRegion::Fit() {
    GameObject& go = GetGameObject();
    const Engine& engine = go.GetEngine();
    const Vec2 view = engine.Input().ScreenSize;
    const ScreenLayout* layout = engine.LayoutFor(view);
    const float canvas = UiCanvas::Scale(view, layout);
    const Vec2 needed = ContentSize * canvas;
    // The region's rectangle is the layout's, whatever the object's own scale.
    const Vec2 room = UiCanvas::RectOf(go, view).size;
    // A pixel to spare: content fitted to the exact width would be left to the rounding of the
    // region's clip, which may cut a sliver off its edge.
    float fitX = 1, fitY = 1;
    if (needed.x > 0 && room.x > 1) fitX = std::min(1.0f, (room.x - 1) / needed.x);
    if (needed.y > 0 && room.y > 1) fitY = std::min(1.0f, (room.y - 1) / needed.y);
    float fit = std::min(fitX, fitY);
    // The smallest scale at which the words still read at the screen's smallest text size
    // (the renderer sets them at that size at least, before the content's scale).
    Vec2 reflow(1, 1);
    const Label* words = Words.Get();
    if (words && layout && layout->MinTextPixels > 0 && canvas > 0) {
        const float drawn = std::max(words->FontSize * canvas, layout->MinTextPixels);
        const float readable = std::min(1.0f, layout->MinTextPixels / drawn);
        // Too narrow a region: the content keeps a readable scale and is laid out as wide as
        // the region lets it be, taller by as much as it lost in width (what the region's
        // height allows). A region too low for the words is beyond help: it shrinks as before.
        if (fit < readable && fitY >= readable) {
            reflow.x = fitX / readable;
            reflow.y = std::min(1 / reflow.x, fitY / readable);
            fit = readable;
        }
    }
    go.GetTransform().SetLocalScale(Vec3(fit, fit, 1));
    if (_madeSizes.size() != Reflowed.size()) {
        _madeSizes.clear();
        for (const Handle<RectTransform>& part : Reflowed)
            _madeSizes.push_back(part.Get() ? part.Get()->SizeDelta : Vec2(0, 0));
    }
    for (size_t i = 0; i < Reflowed.size(); ++i)
        if (RectTransform* part = Reflowed[i].Get()) part->SizeDelta = _madeSizes[i] * reflow;
}

}  // namespace upshot
