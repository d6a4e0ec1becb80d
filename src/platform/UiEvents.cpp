#include "platform/UiEvents.h"

#include "platform/Engine.h"

namespace upshot {

UiEventDispatcher* UiEventDispatcher::Current() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    return engine->FindComponent<UiEventDispatcher>(
        [](const UiEventDispatcher& d) { return d.DeliversInput(); });
}

void BindableEvent::Invoke() const {
    if (_handlers.empty()) return;
    auto snapshot = _handlers;
    for (auto& handler : snapshot)
        if (handler) handler();
}

}  // namespace upshot
