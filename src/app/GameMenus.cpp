#include "app/GameMenus.h"

#include <algorithm>
#include <cmath>

#include "app/Replay.h"
#include "app/SpriteArtData.h"
#include "app/Version.h"
#include "framework/gui/GUIEventSystemLock.h"
#include "framework/gui/GUIManager.h"
#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "game/GameManager.h"
#include "platform/Rendering.h"
#include "platform/Sharing.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"
#include "ui/GameHints.h"
#include "ui/GameMenuController.h"
#include "ui/HudLines.h"
#include "ui/PanelPlaces.h"
#include "ui/TurnPrompt.h"

namespace upshot {

namespace {

PanelNameID PanelNameIDFromName(const std::string& name) {
    for (int i = 0; i <= int(PanelNameID::ConfirmNewGame); ++i)
        if (name == ToString(PanelNameID(i))) return PanelNameID(i);
    return PanelNameID::Menu;  // the data check admits only the names above
}

PlayerSetting PlayerSettingFromName(const std::string& name) {
    if (name == "SoundEffects") return PlayerSetting::SoundEffects;
    if (name == "Vibration") return PlayerSetting::Vibration;
    if (name == "ColourBlindSymbols") return PlayerSetting::ColourBlindSymbols;
    if (name == "ReducedMotion") return PlayerSetting::ReducedMotion;
    return PlayerSetting::Music;
}

struct Builder {
    Engine& engine;
    GameMenuController& controller;
    GameHints& hints;
    const AppCapabilities& capabilities;
    const SwitchLayoutData& switches;
    bool watching;
    float dimReach;

    GameObject& Rect(const std::string& name, Transform& parent, Vec2 anchor, Vec2 position,
                     Vec2 size) {
        GameObject& go = engine.CreateObject(name, &parent);
        auto& rect = go.AddComponent<RectTransform>();
        rect.Anchor = anchor;
        rect.AnchoredPosition = position;
        rect.SizeDelta = size;
        return go;
    }

    Label& AddLabel(GameObject& go, const std::string& text, float size, const Color& color) {
        auto& label = go.AddComponent<Label>();
        label.Text = text;
        label.FontSize = size;
        label.Color = color;
        return label;
    }

    /// A face that answers presses: the button's art, its caption child made by the caller.
    UiButton& AddFace(GameObject& go, const Color& tint) {
        auto& image = go.AddComponent<UiImage>();
        image.Sprite = kButtonSprite;
        image.Color = tint;
        return go.AddComponent<UiButton>();
    }

    /// Whether the element is part of this scene's menus.
    bool Shown(const UiElementData& e) const {
        if (e.DesktopOnly && !capabilities.CanQuit) return false;
        return !e.Watching || *e.Watching == watching;
    }

    /// The element made under `parent`, or null when it is not part of this scene's menus.
    GameObject* Element(const UiElementData& e, Transform& parent) {
        if (!Shown(e)) return nullptr;
        GameObject& go =
            Rect(e.Kind + ":" + e.Text + e.Value + e.Action, parent, e.Anchor, e.Position, e.Size);
        const Handle<GameMenuController> menu(&controller);
        if (e.Kind == "Label") {
            AddLabel(go, e.Text, e.FontSize, e.TextColor);
        } else if (e.Kind == "Value" && e.Value == "Hint") {
            hints.Target = Handle<Label>(&AddLabel(go, "", e.FontSize, e.TextColor));
        } else if (e.Kind == "Value") {
            controller.Values.push_back(
                {e.Value, Handle<Label>(&AddLabel(go, "", e.FontSize, e.TextColor))});
        } else if (e.Kind == "Button") {
            UiButton& button = AddFace(go, e.Tint);
            GameObject& caption = Rect("Caption", go.GetTransform(), {0.5f, 0.5f}, {0, 0}, e.Size);
            Label& captionLabel = AddLabel(caption, e.Text, e.FontSize, e.TextColor);
            if (!e.Value.empty())
                controller.Values.push_back({e.Value, Handle<Label>(&captionLabel)});
            const std::string action = e.Action;
            // The actions are safe to repeat, so no input lock: the framework's lock ends on
            // game time, which a pause stops.
            button.OnClick.AddListener([menu, action] {
                if (GameMenuController* m = menu.Get()) m->Act(action);
            });
        } else if (e.Kind == "Switch") {
            UiButton& button = AddFace(go, e.Tint);
            const SwitchLayoutData& layout = switches;
            const float pad = layout.Padding;
            const Vec2 knobSize(layout.KnobWidth, e.Size.y * layout.KnobHeight);
            GameObject& caption = Rect("Caption", go.GetTransform(), {0.5f, 0.5f},
                                       {-knobSize.x * 0.5f - pad * 0.5f, 0},
                                       {e.Size.x - knobSize.x - pad * 3, e.Size.y});
            AddLabel(caption, e.Text, e.FontSize, e.TextColor);
            GameObject& knob =
                Rect("Knob", go.GetTransform(), {1, 0.5f}, {-knobSize.x * 0.5f - pad, 0}, knobSize);
            auto& knobImage = knob.AddComponent<UiImage>();
            knobImage.Sprite = kButtonSprite;
            GameObject& state = Rect("State", knob.GetTransform(), {0.5f, 0.5f}, {0, 0}, knobSize);
            Label& stateLabel =
                AddLabel(state, "", e.FontSize * layout.StateTextScale, e.TextColor);
            const PlayerSetting setting = PlayerSettingFromName(e.Setting);
            controller.Switches.push_back(
                {setting, Handle<Label>(&stateLabel), Handle<UiImage>(&knobImage)});
            button.OnClick.AddListener([menu, setting] {
                if (GameMenuController* m = menu.Get()) m->ToggleSetting(setting);
            });
        }
        return &go;
    }

    GUIPanel& Panel(const PanelData& p, Transform& parent) {
        GameObject& root = engine.CreateObject("Panel" + p.Name, &parent);
        GameObject& view = Rect("View", root.GetTransform(), {0.5f, 0.5f}, {0, 0},
                                {UiCanvas::ReferenceWidth, UiCanvas::ReferenceHeight});
        view.AddComponent<CanvasGroup>();
        // The veil reaches past the canvas so a wide window's bars are covered too.
        GameObject& dim =
            Rect("Dim", view.GetTransform(), {0.5f, 0.5f}, {0, 0},
                 {UiCanvas::ReferenceWidth * dimReach, UiCanvas::ReferenceHeight * dimReach});
        auto& dimImage = dim.AddComponent<UiImage>();
        dimImage.Color = p.Dim;
        GameObject& frame = Rect("Frame", view.GetTransform(), {0.5f, 0.5f}, {0, 0}, p.Size);
        frame.AddComponent<UiImage>().Sprite = kPanelSprite;
        // Beside the HUD's column the panel may take another shape: what has a place of its own
        // there moves to it (a button's caption with its face).
        auto& places = root.AddComponent<PanelPlaces>();
        auto place = [&places](GameObject& go, Vec2 at, Vec2 size, Vec2 besideAt, Vec2 besideSize) {
            places.Places.push_back({Handle<RectTransform>(go.GetComponent<RectTransform>()), at,
                                     size, besideAt, besideSize});
        };
        if (p.BesideSize) place(frame, {0, 0}, p.Size, {0, 0}, *p.BesideSize);
        for (const UiElementData& e : p.Elements) {
            GameObject* go = Element(e, frame.GetTransform());
            if (!go || !(e.BesidePosition || e.BesideSize)) continue;
            const Vec2 besideSize = e.BesideSize.value_or(e.Size);
            place(*go, e.Position, e.Size, e.BesidePosition.value_or(e.Position), besideSize);
            if (e.Kind != "Button") continue;
            if (Transform* caption = go->GetTransform().Find("Caption"))
                place(caption->GetGameObject(), {0, 0}, e.Size, {0, 0}, besideSize);
        }
        auto& panel = root.AddComponent<GUIPanel>();
        panel.nameID = PanelNameIDFromName(p.Name);
        panel.panelType = p.Popup ? PanelType::Popup : PanelType::Screen;
        panel.guiPanelAnimType = p.Pop ? GUIPanelAnimType::Pop : GUIPanelAnimType::Fade;
        return panel;
    }
};

GameObject& Region(Engine& engine, const char* name, Transform& parent, UiRegion::Area area) {
    GameObject& go = engine.CreateObject(name, &parent);
    go.AddComponent<UiRegion>().Region = area;
    return go;
}

/// Over everything: on a phone held sideways whose board would be too small to play, a veil
/// that asks for the phone to be turned upright.
void MakeTurnPrompt(Engine& engine, const SceneData& data, Transform& parent) {
    GameObject& screen = Region(engine, "TurnPrompt", parent, UiRegion::Area::Screen);
    auto& group = screen.AddComponent<CanvasGroup>();
    group.SetAlpha(0);
    GameObject& veil = engine.CreateObject("Veil", &screen.GetTransform());
    auto& veilRect = veil.AddComponent<RectTransform>();
    const float reach = data.Menus.TurnPromptVeilReach;
    veilRect.SizeDelta = {UiCanvas::ReferenceWidth * reach, UiCanvas::ReferenceHeight * reach};
    veil.AddComponent<UiImage>().Color = data.Menus.TurnPromptVeil;
    auto& catcher = veil.AddComponent<UiButton>();
    catcher.Interactable = false;
    GameObject& text = engine.CreateObject("Text", &screen.GetTransform());
    auto& textRect = text.AddComponent<RectTransform>();
    textRect.SizeDelta = data.Menus.TurnPromptBox;
    auto& label = text.AddComponent<Label>();
    label.Text = data.Menus.TurnPromptText;
    label.FontSize = data.Menus.TurnPromptFontSize;
    auto& prompt = screen.AddComponent<TurnPrompt>();
    prompt.Group = Handle<CanvasGroup>(&group);
    prompt.Catcher = Handle<UiButton>(&catcher);
}

/// A soft light on each cell the tutorial lets the player draw in.
GameObject& MakeTutorialCells(Engine& engine, const SceneData& data) {
    GameObject& cells = engine.CreateObject("TutorialCells");
    const auto& points = data.Configuration->TutorialAllowedDrawPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject& cell = engine.CreateObject("Cell" + std::to_string(i), &cells.GetTransform());
        cell.GetTransform().SetLocalPosition(Vec3(float(points[i].x), float(points[i].y), 0.07f));
        auto& sprite = cell.AddComponent<SpriteRenderer>();
        sprite.Sprite = kTutorialCellSprite;
        sprite.Color = data.Menus.TutorialCellColor;
        sprite.Size = Vec2(data.Menus.TutorialCellSize);
        sprite.SortingOrder = -5;
    }
    cells.SetActive(false);
    return cells;
}

}  // namespace

void BuildGameMenus(Engine& engine, const SceneData& data, const AppCapabilities& capabilities) {
    GameObject& cells = MakeTutorialCells(engine, data);
    GameObject& menus = engine.CreateObject("Menus");
    menus.SetActive(false);
    // In this order on the object, which is the order of their frames: the controller answers
    // the back key before the panel system could, and presses reach the buttons after it.
    auto& controller = menus.AddComponent<GameMenuController>();
    controller.DataHash = data.RulesHash;
    controller.GameVersion = Version();
    // A page has said where it lives before the game starts; elsewhere links lead to the
    // designer's address.
    if (Sharing::PageAddress().empty()) Sharing::SetPageAddress(data.Menus.ShareAddress);
    controller.TutorialCells = ObjectHandle(&cells);
    controller.LinkDataHash = Replay::DataHashNumber(data.RulesHash);
    controller.TutorialSteps = data.Menus.TutorialSteps;
    menus.AddComponent<UiEventDispatcher>();
    menus.AddComponent<GUIEventSystemLock>();
    menus.AddComponent<CanvasGroup>();
    menus.AddComponent<GUIManager>();
    auto& system = menus.AddComponent<GUISystem>();
    auto& hints = menus.AddComponent<GameHints>();
    hints.Texts = data.Menus.Hints;
    hints.Seconds = data.Menus.HintSeconds;
    for (size_t i = 0; i < kGameHintCount; ++i)
        if (!hints.Texts[i].empty()) controller.HowToPlay.push_back(hints.Texts[i]);

    const GameManager* gm = GameManager::Instance();
    Builder build{engine,
                  controller,
                  hints,
                  capabilities,
                  data.Menus.Switch,
                  gm && gm->Watched(),
                  data.Menus.PanelDimReach};
    GameObject& hud = engine.CreateObject("Hud", &menus.GetTransform());
    // The HUD's elements anchored in the upper half go in the strip above the board, the others
    // in the strip below it (on a wide screen both are the column beside the board); the strips
    // are as high as their elements reach from their edge.
    GameObject& top = Region(engine, "HudTop", hud.GetTransform(), UiRegion::Area::Top);
    GameObject& bottom = Region(engine, "HudBottom", hud.GetTransform(), UiRegion::Area::Bottom);
    ScreenLayoutNeeds needs = engine.LayoutNeeds();
    needs.TopStrip = needs.BottomStrip = needs.SideColumn = needs.PanelWidth = 0;
    needs.AcrossPanelWidth = 0;
    auto& lines = hud.AddComponent<HudLines>();
    for (const UiElementData& e : data.Menus.Hud) {
        const bool upper = e.Anchor.y >= 0.5f;
        GameObject* go = build.Element(e, (upper ? top : bottom).GetTransform());
        if (!go) continue;
        HudLines::Line line;
        line.Rect = Handle<RectTransform>(go->GetComponent<RectTransform>());
        if (e.Kind == "Value") line.Words = Handle<Label>(go->GetComponent<Label>());
        line.Upper = upper;
        line.Position = e.Position;
        line.Size = e.Size;
        line.BesidePosition = e.BesidePosition.value_or(e.Position);
        line.BesideSize = e.BesideSize.value_or(e.Size);
        lines.Lines.push_back(line);
        const float reach = (upper ? -e.Position.y : e.Position.y) + e.Size.y * 0.5f;
        float& strip = upper ? needs.TopStrip : needs.BottomStrip;
        strip = std::max(strip, reach);
        needs.SideColumn = std::max({needs.SideColumn, e.Size.x + 2 * std::fabs(e.Position.x),
                                     line.BesideSize.x + 2 * std::fabs(line.BesidePosition.x)});
    }
    for (const PanelData& p : data.Menus.Panels) {
        needs.PanelWidth = std::max(needs.PanelWidth, p.Size.x);
        if (p.BesideSize)
            needs.AcrossPanelWidth = std::max(needs.AcrossPanelWidth, p.BesideSize->x);
    }
    engine.SetLayoutNeeds(needs);
    // The panels in the part of the screen the system leaves free, clear of the HUD's column.
    GameObject& panels = Region(engine, "Panels", menus.GetTransform(), UiRegion::Area::Panels);
    for (const PanelData& p : data.Menus.Panels) {
        GUIPanel& panel = build.Panel(p, panels.GetTransform());
        // Registered here, in the scene's order, rather than by each panel's first frame.
        system.allGuiPanels.push_back(&panel);
    }
    MakeTurnPrompt(engine, data, menus.GetTransform());
    menus.SetActive(true);
}

}  // namespace upshot
