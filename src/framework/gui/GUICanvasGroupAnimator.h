#pragma once
/// Switches a view group on and off at once, without fades or events.

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class GUICanvasGroupAnimator : public Cloneable<GUICanvasGroupAnimator, Behaviour> {
public:
    /// The group it drives; when unset, the first on its object or active descendants.
    Handle<CanvasGroup> viewCG;
    bool isPanelVisible = false;

    /// Makes the group interactable at opacity 0 and activates its object (`independentTimer`
    /// is accepted for bound controls and has no effect).
    void OpenPanel(bool independentTimer);
    /// Makes the group non-interactable; opacity and active flag stay.
    void ClosePanel();
    /// Opacity 0, not interactable, hidden and deactivated.
    void ClosePanelImmediate();

protected:
    void Awake() override;

private:
    void PanelVisible();
    void PanelInvisible();
    bool IsShown() const;
    bool IsHidden() const;

    ObjectHandle viewGO;
};

}  // namespace upshot
