#pragma once
/// Shows its view group, and catches every press, while the screen's layout asks for the phone
/// to be turned (a phone held sideways whose board would be too small to play on).

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class TurnPrompt final : public Cloneable<TurnPrompt, Behaviour> {
public:
    Handle<CanvasGroup> Group;
    /// Covers the screen while the prompt shows, so a press reaches nothing under it.
    Handle<UiButton> Catcher;

    bool Showing() const { return _showing; }

protected:
    void Awake() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
    bool _showing = false;
};

}  // namespace upshot
