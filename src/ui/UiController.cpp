#include "ui/UiController.h"

#include "effects/ReducedMotion.h"
#include "game/GameManager.h"
#include "missions/Mission.h"
#include "missions/MissionController.h"
#include "platform/Log.h"

namespace upshot {

void UiController::Awake() {
    if (Animator* a = PopupAnimation.Get())
        for (const AnimationClip& clip : a->Clips())
            _animationClipLengths.emplace(clip.Name, clip.Length);
}

void UiController::ShowImage() {
    if (GameObject* go = Image.Get()) go->SetActive(true);
}

void UiController::SetLabel(const std::string& text) {
    if (Label* l = MissionText.Get()) l->Text = text;
}

const char* PopupStateName(PopupKind popup) {
    switch (popup) {
        case PopupKind::Mission:
            return "MissionPopup";
        case PopupKind::Win:
            return "WinPopup";
        case PopupKind::Fail:
            return "FailPopup";
        case PopupKind::Tutorial:
            return "TutorialPopup";
    }
    return "?";
}

void UiController::PlayState(PopupKind popup) {
    if (Animator* a = PopupAnimation.Get()) a->Play(PopupStateName(popup), 0, 0.0f);
    if (!PopupShownEvent.Empty()) PopupShownEvent.Raise(popup);
}

float UiController::ClipLength(const char* clip) const {
    auto it = _animationClipLengths.find(clip);
    // The data load refuses a popup controller without this clip; stay safe regardless.
    if (it == _animationClipLengths.end()) {
        Log::Warning(std::string("UiController: no clip named ") + clip);
        return 0;
    }
    return it->second;
}

void UiController::ShowMissionPopup(const Mission* mission) {
    ShowImage();
    SetLabel(mission ? mission->Text : std::string());
    PlayState(PopupKind::Mission);
}

void UiController::ShowMissionExpiredPopup(const Mission* next) {
    ShowImage();
    SetLabel(OutOfTurnsText + (next ? "\n" + next->Text : std::string()));
    PlayState(PopupKind::Mission);
}

Task UiController::ShowWinPopup(const Mission* /*mission*/) {
    ShowImage();
    co_await PlayWinAnimation();
}

Task UiController::ShowTutorialPopup() {
    co_await PlayTutorialAnimation();
}

Routine UiController::PlayWinAnimation() {
    ShowImage();
    SetLabel("<b>CONGRATULATIONS</b>");
    PlayState(PopupKind::Win);
    // No confetti with reduced motion; the popup and its wait are the same.
    if (GameManager* gm = GameManager::Instance(); gm && !ReducedMotion::On())
        if (ParticleSystem* p = gm->WinParticles.Get()) p->Play(true);
    co_await WaitForSeconds{ClipLength(PopupStateName(PopupKind::Win))};
}

Routine UiController::PlayLoseAnimation() {
    ShowImage();
    SetLabel("try again");
    PlayState(PopupKind::Fail);
    co_await WaitForSeconds{ClipLength(PopupStateName(PopupKind::Fail))};
    // After a loss with no current mission (during the tutorial, or while a win popup runs)
    // there is nothing to show again; the lose popup simply ends.
    GameManager* gm = GameManager::Instance();
    if (gm && gm->MissionController())
        if (const Mission* m = gm->MissionController()->CurrentMission()) ShowMissionPopup(m);
}

Routine UiController::PlayTutorialAnimation() {
    ShowImage();
    // The label holds nothing yet when the tutorial ends (no mission has been shown), so the
    // popup says its own text instead of opening as an empty box.
    if (!TutorialText.empty()) SetLabel(TutorialText);
    PlayState(PopupKind::Tutorial);
    co_await WaitForSeconds{ClipLength(PopupStateName(PopupKind::Tutorial))};
}

}  // namespace upshot
