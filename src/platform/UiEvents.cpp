#include "platform/UiEvents.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"

namespace upshot {

UiEventDispatcher* UiEventDispatcher::Current() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    return engine->FindComponent<UiEventDispatcher>(
        [](const UiEventDispatcher& d) { return d.DeliversInput(); });
}

namespace {

/// Whether every view group from `go` up lets controls take input.
bool ReachableThroughGroups(const GameObject& go) {
    for (const Transform* t = &go.GetTransform(); t; t = t->Parent())
        if (const CanvasGroup* g = t->GetGameObject().GetComponent<CanvasGroup>())
            if (!g->Interactable || !g->BlocksRaycasts || g->Alpha() <= 0) return false;
    return true;
}

}  // namespace

std::vector<uint32_t> HierarchyKey(const GameObject& go) {
    std::vector<uint32_t> key;
    AppendHierarchyKey(go, key);
    return key;
}

void AppendHierarchyKey(const GameObject& go, std::vector<uint32_t>& key) {
    const size_t start = key.size();
    const Transform* t = &go.GetTransform();
    for (; t->Parent(); t = t->Parent()) {
        const auto& siblings = t->Parent()->Children();
        key.push_back(uint32_t(std::find(siblings.begin(), siblings.end(), t) - siblings.begin()));
    }
    // Roots in creation order (not by slot: a reload reuses freed slots in any order), as two
    // words so that a long session cannot wrap it.
    const uint64_t made = t->GetGameObject().CreationOrder();
    key.push_back(uint32_t(made));
    key.push_back(uint32_t(made >> 32));
    std::reverse(key.begin() + std::ptrdiff_t(start), key.end());
}

UiButton* UiEventDispatcher::ButtonAt(const Engine& engine, Vec2 viewPoint, Vec2 viewSize) {
    // A press on a button's own face takes that button (the topmost of those), even where a
    // smaller neighbour's finger-wide area reaches over it; a press on no face takes the button
    // whose area reaches it with its face nearest (the topmost on a tie).
    UiButton* best = nullptr;
    bool bestOnFace = false;
    float bestGap = 0;
    std::vector<uint32_t> bestKey;
    engine.FindComponent<UiButton>([&](const UiButton& b) {
        const GameObject& go = b.GetGameObject();
        if (!b.Interactable || !go.ActiveInHierarchy() || !ReachableThroughGroups(go)) return false;
        if (!UiCanvas::TouchRectOf(go, viewSize).Contains(viewPoint)) return false;
        const UiCanvas::Rect face = UiCanvas::RectOf(go, viewSize);
        const bool onFace = face.Contains(viewPoint);
        const Vec2 outside =
            glm::max(glm::abs(viewPoint - face.center) - face.size * 0.5f, Vec2(0, 0));
        const float gap = glm::length(outside);
        std::vector<uint32_t> key = HierarchyKey(go);
        const bool better = !best || (onFace != bestOnFace       ? onFace
                                      : onFace || gap == bestGap ? key > bestKey
                                                                 : gap < bestGap);
        if (better) {
            best = const_cast<UiButton*>(&b);
            bestOnFace = onFace;
            bestGap = gap;
            bestKey = std::move(key);
        }
        return false;  // visit them all
    });
    return best;
}

void UiEventDispatcher::Update() {
    const Engine& engine = GetGameObject().GetEngine();
    const InputState& input = engine.Input();
    if (!input.PointerPressed) return;
    if (UiButton* button = ButtonAt(engine, input.PointerPosition, input.ScreenSize))
        button->OnClick.Invoke();
}

void BindableEvent::Invoke() const {
    if (_handlers.empty()) return;
    auto snapshot = _handlers;
    for (auto& handler : snapshot)
        if (handler) handler();
}

}  // namespace upshot
