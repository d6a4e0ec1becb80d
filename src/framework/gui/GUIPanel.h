#pragma once
/// One panel of the app's menus and overlays: shows itself with a fade, hides with a fade or at
/// once (a pop), drives its view group's opacity, interactivity and active flag, and raises
/// bindable events around showing and hiding. It registers with the GUISystem before its first
/// frame. Its fades run on unscaled real time, so a pause panel fades in while game time
/// stands still. The view group must sit on a child (or deeper) of the panel's object when the
/// panel starts hidden, since hiding deactivates the view's object.

#include "framework/gui/PanelNameID.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "platform/UiEvents.h"

namespace upshot {

class GUIConfiguration;

/// Which pair of durations a panel's fades use.
enum class PanelType { Screen = 0, Popup = 1 };
/// How a panel hides; showing always fades.
enum class GUIPanelAnimType { Fade = 0, Pop = 1 };

class GUIPanel : public Cloneable<GUIPanel, Behaviour> {
public:
    PanelNameID nameID = PanelNameID::Menu;
    PanelType panelType = PanelType::Screen;
    GUIPanelAnimType guiPanelAnimType = GUIPanelAnimType::Fade;
    /// Hiding ends by deactivating the view.
    bool enabelAndDisableGO = true;
    /// True once a show has completed, false once a hide has; the designer value is the
    /// visibility at creation.
    bool isPanelVisible = false;
    /// The panel switches the view group's interactable flag as it shows and hides.
    bool switchInteractable = true;
    BindableEvent PreShowEvent;   ///< a show starts
    BindableEvent PostShowEvent;  ///< a show's fade has completed
    BindableEvent PreHideEvent;   ///< a hide starts
    BindableEvent PostHideEvent;  ///< a hide has completed

    GUIPanel() = default;
    GUIPanel(const GUIPanel&) = default;
    ~GUIPanel() override;

    void ShowPanel();
    void HidePanel();
    /// Fades the opacity to 1 or 0 over the popup hide time, without events or state changes.
    void ChangeVisibilty(bool setVisible);
    /// Blocks the controls for 3 seconds of game time.
    void ChangeInteractableOffForTime();
    void ChangeInteractable(bool setInteractable);
    void ChangeInteractableToOn();
    /// The view is active and fully opaque.
    bool IsPanelActiveAndVIsible() const;
    /// For the panel's buttons: locks user-interface input briefly (through the GUI manager).
    void ButtonOnClick();

    /// The view group found at creation (nullptr when there is none).
    CanvasGroup* View() const { return viewCG.Get(); }

protected:
    void Awake() override;
    void Start() override;

private:
    void FadeIn();
    void FadeOut();
    void PopOut();
    void PanelVisible();
    void PanelInvisible();
    void DeactivatePanelGO();
    /// The delayed step of a show.
    void ChangeInteractableIfSwitching();
    /// The hide's last step: deactivate (when asked) and mark hidden.
    void FinishHide();
    /// `fn` as a callback that does nothing once this panel is gone.
    std::function<void()> Bound(void (GUIPanel::*fn)());
    static const GUIConfiguration& Config();

    /// Stops the fade of an earlier show or hide: the last call decides what the panel ends as.
    void StopFade();

    Handle<CanvasGroup> viewCG;
    ObjectHandle viewGO;
    TweenId _fade{};
    unsigned _transition = 0;  // counts shows and hides, so a stale delayed step does nothing
    bool _hiding = false;
};

}  // namespace upshot
