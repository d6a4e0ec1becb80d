#pragma once
/// User-interface event plumbing: the dispatcher that delivers pointer input to controls (no
/// control receives input while it is disabled) and bindable events, the handler lists designers
/// attach to controls and panels.

#include <functional>
#include <vector>

#include "platform/GameObject.h"

namespace upshot {

/// Delivers touch and pointer input to user-interface controls while it is active and enabled.
class UiEventDispatcher final : public Cloneable<UiEventDispatcher, Behaviour> {
public:
    /// True while controls may receive input.
    bool DeliversInput() const { return IsActiveAndEnabled(); }
    /// The first dispatcher that delivers input in the current engine, or nullptr.
    static UiEventDispatcher* Current();
};

/// An ordered list of handlers; invoking it calls each in the order added. Handlers added or
/// removed by a handler take effect from the next invoke. A copy (of a copied object) keeps
/// the same handlers.
class BindableEvent {
public:
    using Handler = std::function<void()>;

    void AddListener(Handler handler) { _handlers.push_back(std::move(handler)); }
    void RemoveAllListeners() { _handlers.clear(); }
    size_t ListenerCount() const { return _handlers.size(); }
    void Invoke() const;

private:
    std::vector<Handler> _handlers;
};

}  // namespace upshot
