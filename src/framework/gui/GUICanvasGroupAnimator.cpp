/*
 * Drives one view group and its object directly, with no timing of its own. Awake finds the group
 * and the object it sits on; opening and closing do nothing unless both still exist. IsShown and
 * IsHidden test opacity and active flag together, so mixed states count as neither.
 */
#include "framework/gui/GUICanvasGroupAnimator.h"

namespace upshot {

void GUICanvasGroupAnimator::Awake() {
    if (!viewCG)
        viewCG = Handle<CanvasGroup>(GetGameObject().GetComponentInChildren<CanvasGroup>());
    if (CanvasGroup* group = viewCG.Get()) viewGO = ObjectHandle(&group->GetGameObject());
}

bool GUICanvasGroupAnimator::IsShown() const {
    const CanvasGroup* group = viewCG.Get();
    const GameObject* view = viewGO.Get();
    return group && view && view->ActiveSelf() && group->Alpha() == 1;
}

bool GUICanvasGroupAnimator::IsHidden() const {
    const CanvasGroup* group = viewCG.Get();
    const GameObject* view = viewGO.Get();
    return group && view && !view->ActiveSelf() && group->Alpha() == 0;
}

void GUICanvasGroupAnimator::OpenPanel(bool /*independentTimer*/) {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO || IsShown()) return;
    // Leaves the view active at opacity 0, which is neither shown nor hidden, so a following
    // ClosePanelImmediate still passes its check and deactivates it.
    group->Interactable = true;
    group->SetAlpha(0);
    viewGO->SetActive(true);
}

void GUICanvasGroupAnimator::ClosePanel() {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO || IsHidden()) return;
    group->Interactable = false;
}

void GUICanvasGroupAnimator::ClosePanelImmediate() {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO || IsHidden()) return;
    group->SetAlpha(0);
    group->Interactable = false;
    PanelInvisible();
}

void GUICanvasGroupAnimator::PanelVisible() {
    isPanelVisible = true;
}

void GUICanvasGroupAnimator::PanelInvisible() {
    isPanelVisible = false;
    if (GameObject* view = viewGO.Get()) view->SetActive(false);
}

}  // namespace upshot
