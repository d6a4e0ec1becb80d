#pragma once
/// User-interface event plumbing: the dispatcher that delivers pointer input to controls (no
/// control receives input while it is disabled) and bindable events, the handler lists designers
/// attach to controls and panels.

#include <functional>
#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class UiButton;

/// The place of `go` in the hierarchy, depth first, roots in creation order. The user interface
/// draws later keys over earlier ones, and a press goes to the topmost element it hits, so what
/// is drawn on top is what takes the press.
std::vector<uint32_t> HierarchyKey(const GameObject& go);
/// Appends HierarchyKey(go) to `key` (a caller that orders many keeps them in one buffer).
void AppendHierarchyKey(const GameObject& go, std::vector<uint32_t>& key);

/// Delivers touch and pointer input to user-interface controls while it is active and enabled:
/// a press goes to the topmost button under the pointer whose object is active and whose view
/// groups are all interactable and visible.
class UiEventDispatcher final : public Cloneable<UiEventDispatcher, Behaviour> {
public:
    /// True while controls may receive input.
    bool DeliversInput() const { return IsActiveAndEnabled(); }
    /// The first dispatcher that delivers input in the current engine, or nullptr.
    static UiEventDispatcher* Current();
    /// The button a press at `viewPoint` (pixels, origin bottom left) of a view of `viewSize`
    /// would reach, or nullptr: the topmost whose face it is on, else, of those whose
    /// finger-wide touch area reaches it, the one whose face is nearest.
    static UiButton* ButtonAt(const Engine& engine, Vec2 viewPoint, Vec2 viewSize);

protected:
    void Update() override;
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
