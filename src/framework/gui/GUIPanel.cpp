/*
 * Runs a panel's show and hide as short sequences of state change, event and fade. Start registers
 * the panel with the GUISystem, which from then on can call ShowPanel and HidePanel. Both first
 * raise _transition and stop the running fade, so the latest call wins over older fades and
 * delayed steps. A show ends in PanelVisible, a hide in FinishHide and PanelInvisible, and only
 * there does isPanelVisible change. Without a view group the panel stays registered but showing
 * and hiding do nothing.
 */
#include "framework/gui/GUIPanel.h"

#include <stdexcept>

#include "framework/config/GUIConfiguration.h"
#include "framework/gui/GUIManager.h"
#include "framework/gui/GUISystem.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Tween.h"

namespace upshot {

GUIPanel::~GUIPanel() {
    // The registry only refers to panels; a destroyed one must not stay reachable from it.
    if (GUISystem* system = GUISystem::instance()) system->ForgetPanel(*this);
}

const GUIConfiguration& GUIPanel::Config() {
    const GUIConfiguration* config = GUIConfiguration::instance();
    if (!config) throw std::runtime_error("GUIPanel: no GUIConfiguration record found");
    return *config;
}

// The callback holds an object id and a raw pointer. It resolves the object first, then searches
// its components for that pointer, and so uses the pointer only while the panel still belongs to
// the object.
std::function<void()> GUIPanel::Bound(void (GUIPanel::*fn)()) {
    ObjectId owner = GetGameObject().Id();
    GUIPanel* self = this;
    return [owner, self, fn] {
        GameObject* go = ResolveObject(owner);
        if (!go) return;
        for (auto& c : go->Components())
            if (c.get() == self) {
                (self->*fn)();
                // Leaves at once, because a handler run by the call may have changed the component
                // list being walked.
                return;
            }
    };
}

void GUIPanel::Awake() {
    CanvasGroup* group = GetGameObject().GetComponentInChildren<CanvasGroup>(true);
    if (!group) {
        Log::Warning("GUI_Panel: CanvasGroup not found");
        return;
    }
    viewCG = Handle<CanvasGroup>(group);
    viewGO = ObjectHandle(&group->GetGameObject());
    // The designer value is applied directly, without a fade or events, so handlers do not see the
    // initial state as a show or hide.
    if (isPanelVisible) {
        viewGO->SetActive(true);
        group->SetAlpha(1);
        if (switchInteractable) group->Interactable = true;
    } else {
        viewGO->SetActive(false);
        group->SetAlpha(0);
        if (switchInteractable) group->Interactable = false;
    }
}

void GUIPanel::Start() {
    if (GUISystem* system = GUISystem::instance()) system->ReportNewPanel(*this);
}

void GUIPanel::StopFade() {
    if (Tweens* tweens = Tweens::Find(GetGameObject().GetEngine());
        tweens && tweens->IsActive(_fade))
        tweens->Kill(_fade);
    _fade = TweenId{};
}

void GUIPanel::ShowPanel() {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO) return;  // no view: warned at creation
    // A hide still fading must not finish over this show (the panel would vanish while the
    // game believes it open).
    const bool wasHiding = _hiding;
    ++_transition;
    StopFade();
    _hiding = false;
    if (viewGO->ActiveSelf() && group->Alpha() == 1) {
        // A hide that has only just begun has switched the controls off while the opacity is still
        // 1. Calling it back needs no new fade, only the controls.
        if (wasHiding && switchInteractable) group->Interactable = true;
        return;
    }
    const GUIConfiguration& config = Config();
    // The controls take taps once the panel is visibly there, not when its fade has ended.
    const float showTime = config.interactableAfter;
    // If this show is number 5 and a hide raises _transition to 6, the delayed step compares 5
    // with 6 and leaves the controls off. The object is resolved before the comparison, since that
    // reads a member of the panel.
    const unsigned show = _transition;
    const ObjectId self = GetGameObject().Id();
    Engine& engine = GetGameObject().GetEngine();
    GetGameObject().GetEngine().ScheduleCall(self, showTime, true, [this, show, self, &engine] {
        // Only the show that asked for it: a hide since then keeps the controls off.
        if (engine.Resolve(self) && show == _transition) ChangeInteractableIfSwitching();
    });
    PreShowEvent.Invoke();
    // The view is resolved again because a PreShowEvent handler may have destroyed it; FadeIn
    // checks the group again for the same reason.
    if (GameObject* view = viewGO.Get()) view->SetActive(true);
    FadeIn();
}

void GUIPanel::ChangeInteractableIfSwitching() {
    if (!switchInteractable) return;
    if (CanvasGroup* group = viewCG.Get()) group->Interactable = true;
}

void GUIPanel::FadeIn() {
    CanvasGroup* group = viewCG.Get();
    if (!group) return;
    const GUIConfiguration& config = Config();
    float duration = panelType == PanelType::Screen ? config.showScreenTime : config.showPopupTime;
    _fade = Tweens::Of(GetGameObject().GetEngine())
                .Fade(*group, 1, duration)
                .SetUnscaledTime()
                .OnComplete(Bound(&GUIPanel::PanelVisible))
                .Id();
}

void GUIPanel::PanelVisible() {
    // The finished fade's id is dropped and the flag set before the event, so handlers already see
    // the panel as visible.
    _fade = TweenId{};
    isPanelVisible = true;
    PostShowEvent.Invoke();
}

void GUIPanel::HidePanel() {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO) return;
    // Returning before the counter is raised means that hiding a hidden, deactivated view raises
    // no events.
    if (!viewGO->ActiveSelf() && group->Alpha() == 0) return;
    // A show still fading in must not finish over this hide.
    ++_transition;
    StopFade();
    _hiding = true;
    // Controls go off before the handlers and the fade, so a panel on its way out takes no more
    // taps.
    if (switchInteractable) group->Interactable = false;
    PreHideEvent.Invoke();
    if (guiPanelAnimType == GUIPanelAnimType::Pop)
        PopOut();
    else
        FadeOut();
}

// Finishes within the HidePanel call: PreHideEvent and PostHideEvent are both raised before it
// returns.
void GUIPanel::PopOut() {
    if (CanvasGroup* group = viewCG.Get()) group->SetAlpha(0);
    FinishHide();
}

void GUIPanel::FadeOut() {
    CanvasGroup* group = viewCG.Get();
    if (!group) return;
    const GUIConfiguration& config = Config();
    float duration = panelType == PanelType::Screen ? config.hideScreenTime : config.hidePopusTime;
    _fade = Tweens::Of(GetGameObject().GetEngine())
                .Fade(*group, 0, duration)
                .SetUnscaledTime()
                .OnComplete(Bound(&GUIPanel::FinishHide))
                .Id();
}

// Common end of a pop and a fade. The hide state is cleared first, so a PostHideEvent handler that
// shows the panel again starts from a finished hide.
void GUIPanel::FinishHide() {
    _hiding = false;
    _fade = TweenId{};
    if (enabelAndDisableGO)
        DeactivatePanelGO();
    else
        PanelInvisible();
}

void GUIPanel::DeactivatePanelGO() {
    if (GameObject* view = viewGO.Get()) view->SetActive(false);
    PanelInvisible();
}

void GUIPanel::PanelInvisible() {
    isPanelVisible = false;
    PostHideEvent.Invoke();
}

void GUIPanel::ChangeVisibilty(bool setVisible) {
    CanvasGroup* group = viewCG.Get();
    if (!group || !viewGO) return;
    // Fading out an inactive view is pointless and skipped; fading in does not activate one.
    if (!setVisible && !viewGO->ActiveSelf()) return;
    Tweens::Of(GetGameObject().GetEngine())
        .Fade(*group, setVisible ? 1.0f : 0.0f, Config().hidePopusTime)
        .SetUnscaledTime();
}

void GUIPanel::ChangeInteractableOffForTime() {
    ChangeInteractable(false);
    Invoke([this] { ChangeInteractableToOn(); }, 3.0f);
}

// Writes the flag whatever switchInteractable says; that setting governs only the changes made at
// creation and by showing and hiding.
void GUIPanel::ChangeInteractable(bool setInteractable) {
    if (CanvasGroup* group = viewCG.Get()) group->Interactable = setInteractable;
}

void GUIPanel::ChangeInteractableToOn() {
    ChangeInteractable(true);
}

// Differs from isPanelVisible during a hide: this turns false as soon as the opacity drops below
// 1, the flag only when the hide is complete.
bool GUIPanel::IsPanelActiveAndVIsible() const {
    const CanvasGroup* group = viewCG.Get();
    const GameObject* view = viewGO.Get();
    return group && view && view->ActiveSelf() && group->Alpha() == 1;
}

void GUIPanel::ButtonOnClick() {
    GUIManager::instance().ButtonOnClick();
}

}  // namespace upshot
