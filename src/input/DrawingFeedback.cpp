/*
 * Turns refusals from the drawing controller into flashes and words, and watches the held pointer
 * for the cancellation strip. Start subscribes and saves the designer's colours, which later
 * frames need to undo lighting and fading. OnInputRefused only creates or shows things; Update
 * then ages the flashes by game time, destroys the finished ones, and runs the strip and the
 * words. The words end early when the player draws on.
 */
#include "input/DrawingFeedback.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Engine.h"

namespace upshot {

void DrawingFeedback::Start() {
    // Without a controller nothing is subscribed, and _subscribed stays false so OnDestroy has
    // nothing to undo.
    if (DrawingController* dc = Drawing.Get()) {
        dc->InputRefused.Add(this, &DrawingFeedback::OnInputRefused);
        _subscribed = true;
    }
    if (SpriteRenderer* strip = Strip.Get()) _stripColor = strip->Color;
    if (Label* label = StripLabel.Get()) label->GetGameObject().SetActive(false);
    if (Label* label = ReasonLabel.Get()) {
        _reasonColor = label->Color;
        label->GetGameObject().SetActive(false);
    }
}

void DrawingFeedback::OnDestroy() {
    if (!_subscribed) return;
    if (DrawingController* dc = Drawing.Get())
        dc->InputRefused.Remove(this, &DrawingFeedback::OnInputRefused);
    _subscribed = false;
}

void DrawingFeedback::OnInputRefused(RefusedInput why, const std::vector<Int2>& cells) {
    // A cancellation shows in the strip, which is lit while the pointer is there.
    if (why == RefusedInput::Cancelled) return;
    for (Int2 cell : cells) StartFlash(cell, why);
    if (why == RefusedInput::ShortDrawing) ShowReason(ShortDrawingText);
    if (why == RefusedInput::TutorialCell) ShowReason(TutorialCellText);
}

void DrawingFeedback::ShowReason(const std::string& text) {
    Label* label = ReasonLabel.Get();
    if (!label || text.empty()) return;
    label->Text = text;
    // UpdateReason may have left the label half faded, so each showing starts again from the
    // colour Start saved.
    label->Color = _reasonColor;
    label->GetGameObject().SetActive(true);
    _reasonShown = GetGameObject().GetEngine().Time().GameTime;
    const DrawingController* dc = Drawing.Get();
    // Cells already drawn when the words appear do not count as drawing on; with no drawing under
    // way, the first new cell does.
    _reasonCells = dc && dc->IsDrawing() ? dc->DrawnPoints().size() : 0;
}

std::string DrawingFeedback::Reason() const {
    const Label* label = ReasonLabel.Get();
    return label && label->GetGameObject().ActiveSelf() ? label->Text : std::string();
}

void DrawingFeedback::UpdateReason() {
    Label* label = ReasonLabel.Get();
    if (!label || _reasonShown < 0) return;
    const DrawingController* dc = Drawing.Get();
    const float t = float(GetGameObject().GetEngine().Time().GameTime - _reasonShown);
    // A cell drawn after the words showed takes the player's eyes back to the board: they
    // have been read.
    if (dc && !dc->IsDrawing()) _reasonCells = 0;
    // Words shown with 2 cells drawn go when a third is added; once a drawing has ended the count
    // is 0, so one new cell is enough.
    const bool drawnOn = dc && dc->IsDrawing() && dc->DrawnPoints().size() > _reasonCells;
    if (t >= ReasonDuration || drawnOn) {
        label->GetGameObject().SetActive(false);
        _reasonShown = -1;
        return;
    }
    // With 1.6 seconds the words keep their full alpha until about 1.07, have half of it at 1.33
    // and go at 1.6.
    const float fadeFrom = ReasonDuration * 2 / 3;
    label->Color.a = _reasonColor.a *
                     (t < fadeFrom ? 1.0f : 1.0f - (t - fadeFrom) / (ReasonDuration - fadeFrom));
}

void DrawingFeedback::StartFlash(Int2 cell, RefusedInput why) {
    Engine& engine = GetGameObject().GetEngine();
    Transform* parent = FlashPlane ? &FlashPlane->GetTransform() : nullptr;
    GameObject& go = engine.CreateObject("Flash", parent);
    go.GetTransform().SetLocalPosition(Vec3(float(cell.x), float(cell.y), 0));
    auto& sprite = go.AddComponent<SpriteRenderer>();
    sprite.Sprite = FlashSprite;
    sprite.Size = FlashSize;
    sprite.SortingOrder = FlashSortingOrder;
    sprite.Color = why == RefusedInput::Busy ? BusyColor : RefusedColor;
    _flashes.push_back({cell, why, engine.Time().GameTime, ObjectHandle(&go)});
}

void DrawingFeedback::Update() {
    Engine& engine = GetGameObject().GetEngine();
    const double now = engine.Time().GameTime;
    for (Flash& flash : _flashes) {
        GameObject* go = flash.Sprite.Get();
        if (!go) continue;
        // A duration of zero or less gives 1 at once, which avoids the division and ends the flash
        // in its first update.
        const float t = FlashDuration > 0 ? float(now - flash.Started) / FlashDuration : 1.0f;
        if (t >= 1) {
            engine.Destroy(*go);
            // The empty handle marks the entry for the erase after the loop; erasing here would
            // upset the iteration.
            flash.Sprite = ObjectHandle();
            continue;
        }
        auto* sprite = go->GetComponent<SpriteRenderer>();
        // Taken from the designer colour each frame so the fade does not compound: with the
        // defaults, a refused flash at half time has alpha 0.6 * 0.25 = 0.15 and 1.06 times its
        // size.
        const Color from = flash.Why == RefusedInput::Busy ? BusyColor : RefusedColor;
        // Fades out while it swells a little, so a flash reads even over a cube.
        sprite->Color.a = from.a * (1 - t) * (1 - t);
        sprite->Size = FlashSize * (1 + 0.12f * t);
    }
    _flashes.erase(
        std::remove_if(_flashes.begin(), _flashes.end(), [](const Flash& f) { return !f.Sprite; }),
        _flashes.end());
    UpdateStrip();
    UpdateReason();
}

void DrawingFeedback::UpdateStrip() {
    const DrawingController* dc = Drawing.Get();
    const InputState& input = GetGameObject().GetEngine().BoardInput();
    bool lit = false;
    Int2 cell;
    if (dc && input.PointerHeld && dc->ScreenToCell(input.PointerPosition, input.ScreenSize, cell))
        lit = float(cell.y) < dc->DrawingCancellationZoneHeight && cell.x >= 0 &&
              cell.x < GameManager::Instance()->Configuration->GridSize.x;
    // Colour and label are written only when the state flips; the first state, unlit, matches the
    // label Start hid.
    if (lit == _stripLit) return;
    _stripLit = lit;
    if (SpriteRenderer* strip = Strip.Get()) strip->Color = lit ? StripLitColor : _stripColor;
    if (Label* label = StripLabel.Get()) label->GetGameObject().SetActive(lit);
}

}  // namespace upshot
