/*
 * Sets the group's alpha and the catcher from one flag, read afresh each frame, so both change
 * together.
 */
#include "ui/TurnPrompt.h"

#include "platform/Engine.h"

namespace upshot {

void TurnPrompt::Follow() {
    _showing = GetGameObject().GetEngine().Layout().AskToTurn;
    if (CanvasGroup* group = Group.Get()) group->SetAlpha(_showing ? 1.0f : 0.0f);
    if (UiButton* catcher = Catcher.Get()) catcher->Interactable = _showing;
}

}  // namespace upshot
