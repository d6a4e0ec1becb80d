/*
 * Works each line's place out afresh from its stored position, never from where it stands now, so
 * repeated calls do not pile up shifts.
 */
#include "ui/HudLines.h"

#include "platform/Engine.h"
#include "platform/ScreenLayout.h"

namespace upshot {

namespace {

// An element without a label never counts as empty, so a control keeps its height.
bool SaysNothing(const HudLines::Line& line) {
    const Label* words = line.Words.Get();
    return words && words->Text.empty();
}

}  // namespace

void HudLines::Place() {
    const Engine& engine = GetGameObject().GetEngine();
    const ScreenLayout* layout = engine.LayoutFor(engine.Input().ScreenSize);
    const bool beside = layout && layout->Kind == ScreenLayout::Arrangement::Beside;
    for (const Line& line : Lines) {
        RectTransform* rect = line.Rect.Get();
        if (!rect) continue;
        Vec2 at = beside ? line.BesidePosition : line.Position;
        const Vec2 size = beside ? line.BesideSize : line.Size;
        // The empty lines between this one and its strip's edge, in the same column of lines.
        float freed = 0;
        // Compares stored positions, not shifted ones, so the order of Lines does not matter.
        for (const Line& other : Lines) {
            const RectTransform* o = other.Rect.Get();
            if (&other == &line || !o || other.Upper != line.Upper || !SaysNothing(other) ||
                o->Anchor != rect->Anchor)
                continue;
            const Vec2 otherAt = beside ? other.BesidePosition : other.Position;
            const bool nearerTheEdge = line.Upper ? otherAt.y > at.y : otherAt.y < at.y;
            if (otherAt.x == at.x && nearerTheEdge)
                freed += beside ? other.BesideSize.y : other.Size.y;
        }
        // An upper line at y -100 below an empty one at -40, 60 high, rises to -40; a lower line
        // moves down instead.
        at.y += line.Upper ? freed : -freed;
        if (rect->AnchoredPosition != at) rect->AnchoredPosition = at;
        if (rect->SizeDelta != size) rect->SizeDelta = size;
    }
}

}  // namespace upshot
