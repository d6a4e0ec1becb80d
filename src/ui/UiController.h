#pragma once
/// The four in-game popups (mission, win, lose, tutorial): one label, one image and one
/// animation controller, each popup a named state whose clip length is how long it lasts.

#include <map>
#include <string>

#include "platform/Animator.h"
#include "platform/Coroutine.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

struct Mission;

/// The four popups; each is the animation state of the same name.
enum class PopupKind { Mission, Win, Fail, Tutorial };
/// The popup's animation state ("MissionPopup", "WinPopup", "FailPopup", "TutorialPopup").
const char* PopupStateName(PopupKind popup);

class UiController final : public Cloneable<UiController, Behaviour> {
public:
    Handle<Animator> PopupAnimation;
    Handle<Label> MissionText;
    ObjectHandle Image;
    float WinParticlesDelay = 0.5f;
    /// What the tutorial popup says (rich text); designer value. Empty keeps the label's text.
    std::string TutorialText;
    /// What the popup says over the next mission's text when a mission ran out of its turns
    /// (rich text); designer value.
    std::string OutOfTurnsText = "<b>OUT OF TURNS</b>";

    /// A popup starts.
    Event<PopupKind> PopupShownEvent;

    /// Shows `mission`'s text with the "MissionPopup" state; returns at once.
    void ShowMissionPopup(const Mission* mission);
    /// The mission before `next` ran out of turns: `OutOfTurnsText` over `next`'s text, with the
    /// "MissionPopup" state; returns at once.
    void ShowMissionExpiredPopup(const Mission* next);
    /// Completes when the "WinPopup" clip has run.
    Task ShowWinPopup(const Mission* mission);
    /// Completes when the "TutorialPopup" clip has run.
    Task ShowTutorialPopup();
    /// The lose popup ("try again"), then the current mission's popup again.
    Routine PlayLoseAnimation();

    /// Clip name -> length in seconds, read at creation.
    const std::map<std::string, float>& AnimationClipLengths() const {
        return _animationClipLengths;
    }

protected:
    void Awake() override;

private:
    Routine PlayWinAnimation();
    Routine PlayTutorialAnimation();
    void ShowImage();
    void SetLabel(const std::string& text);
    void PlayState(PopupKind popup);
    float ClipLength(const char* clip) const;

    std::map<std::string, float> _animationClipLengths;
};

}  // namespace upshot
