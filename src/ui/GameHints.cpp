/*
 * Listens to the game's events and turns each first occurrence into a line of text on one label.
 * Start subscribes to the game manager, its drawing input and its popups; the handlers only queue
 * hints through Offer or record the state of the turn. Update does the rest each frame: it detects
 * the end of a turn and the onset of a warning, takes the next hint off the queue when nothing is
 * showing, and writes the label. A hint passes from the queue to the screen in the order offered,
 * and is stored as seen when it appears.
 */
#include "ui/GameHints.h"

#include <algorithm>
#include <iterator>

#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "platform/Engine.h"
#include "platform/KeyValueStore.h"
#include "ui/GameMenuController.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

// Built from the same list as the enum, so a hint's numeric value is also the index of its name.
constexpr const char* kHintNames[] = {
#define UPSHOT_HINT_NAME(name) #name,
    UPSHOT_GAME_HINTS(UPSHOT_HINT_NAME)
#undef UPSHOT_HINT_NAME
};
static_assert(std::size(kHintNames) == kGameHintCount);

// Add and Remove must use the same tag with this object, or a handler stays subscribed.
enum Tag { kLineTag = 1, kComboTag, kDrawnTag, kLostTag, kRefusedTag, kPopupTag };

}  // namespace

const char* GameHintName(GameHint hint) {
    // A value outside the list, Count included, gives "?" here; Offer indexes Texts without such a
    // check.
    const size_t i = size_t(hint);
    return i < kGameHintCount ? kHintNames[i] : "?";
}

// The enumerator's name is part of the stored key, so renaming a hint makes players see it again.
std::string GameHints::ShownKey(GameHint hint) {
    return std::string("Hint.") + GameHintName(hint);
}

bool GameHints::Shown(GameHint hint) {
    return KeyValueStore::Instance().HasKey(ShownKey(hint));
}

void GameHints::Offer(GameHint hint) {
    // A saved game's turns played again at the start were the player's lessons when first
    // played; offered now they would come right after the word that the game came back.
    if (GameManager::Rebuilding()) return;
    // A hint without text is dropped unmarked, so it can still be shown once designers give it
    // words.
    if (Texts[size_t(hint)].empty() || Shown(hint)) return;
    // A hint is marked as seen only on display, so repeats before then are caught by searching the
    // queue.
    if (std::find(_waiting.begin(), _waiting.end(), hint) == _waiting.end())
        _waiting.push_back(hint);
}

void GameHints::Start() {
    if (GameManager* gm = GameManager::Instance()) Follow(*gm);
    // The first game's goal is already up when the hints start.
    if (GameManager* gm = GameManager::Instance(); gm && !gm->IsTutorial())
        Offer(GameHint::Mission);
    Engine& engine = GetGameObject().GetEngine();
    if (auto* menus = engine.FindComponent<GameMenuController>([](auto&) { return true; }))
        _menus = Handle<GameMenuController>(menus);
}

void GameHints::OnDestroy() {
    Unfollow();
}

void GameHints::Follow(GameManager& gm) {
    // Kept as an id, not a pointer, because the manager may be gone by the time Unfollow runs.
    _followed = gm.GetGameObject().Id();
    _tutorial = gm.IsTutorial();
    gm.OnClearedLineEvent.Add(this, kLineTag, [this](int) { _turnCleared = true; });
    gm.OnComboEvent.Add(this, kComboTag, [this](int) { Offer(GameHint::Combo); });
    // Each drawn figure opens a new turn, forgetting lines cleared by the last one.
    gm.DrawnFigureEvent.Add(this, kDrawnTag, [this]() {
        _turnRunning = true;
        _turnCleared = false;
    });
    gm.OnGameLostEvent.Add(this, kLostTag, [this]() { Offer(GameHint::FirstLoss); });
    if (DrawingController* dc = gm.GetDrawingController())
        dc->InputRefused.Add(this, kRefusedTag, [this](RefusedInput why, const auto& cells) {
            // A refusal that carries no cells, or has another reason, offers nothing.
            if (!cells.empty() &&
                (why == RefusedInput::Cancelled || why == RefusedInput::ShortDrawing))
                Offer(GameHint::CancelStrip);
        });
    if (UiController* ui = gm.UiController.Get())
        ui->PopupShownEvent.Add(this, kPopupTag, [this](PopupKind popup) {
            if (popup == PopupKind::Mission) Offer(GameHint::Mission);
        });
}

void GameHints::Unfollow() {
    GameObject* go = ResolveObject(_followed);
    if (GameManager* gm = go ? go->GetComponent<GameManager>() : nullptr) {
        gm->OnClearedLineEvent.Remove(this, kLineTag);
        gm->OnComboEvent.Remove(this, kComboTag);
        gm->DrawnFigureEvent.Remove(this, kDrawnTag);
        gm->OnGameLostEvent.Remove(this, kLostTag);
        if (DrawingController* dc = gm->GetDrawingController())
            dc->InputRefused.Remove(this, kRefusedTag);
        if (UiController* ui = gm->UiController.Get()) ui->PopupShownEvent.Remove(this, kPopupTag);
    }
    _followed = ObjectId();
}

void GameHints::Update() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // The hints teach the player's own game; a watched replay neither shows nor spends them.
    if (gm->Watched()) return;
    // What happened while the tutorial ran is its own lesson; the hints start after it.
    if (gm->IsTutorial()) {
        _tutorial = true;
        _waiting.clear();
    } else if (_tutorial) {
        _tutorial = false;
        _waiting.clear();
    }
    // A turn that ran, has now ended and cleared no line offers the descent hint.
    const bool turnRunning = gm->RunningTurns() > 0;
    if (_turnRunning && !turnRunning && !_turnCleared && !gm->IsTutorial())
        Offer(GameHint::Descent);
    if (!turnRunning) _turnRunning = false;
    // Only the change from off to on counts; a warning already active when the tutorial ends must
    // stop and return first.
    const bool warning = gm->WarningActive();
    if (warning && !_warning && !gm->IsTutorial()) Offer(GameHint::DangerZone);
    _warning = warning;

    const double now = GetGameObject().GetEngine().Time().GameTime;
    const GameMenuController* menus = _menus.Get();
    const bool panelOpen = menus && menus->OpenPanel().has_value();
    if (!_showing.empty() && now >= _showingUntil) _showing.clear();
    // A hint waits while a panel is open; one that was showing stays until its time is up.
    if (_showing.empty() && !panelOpen && !_waiting.empty()) {
        const GameHint next = _waiting.front();
        _waiting.pop_front();
        _showing = Texts[size_t(next)];
        // Shown at game time 12 with Seconds at 5, a hint goes at 17.
        _showingUntil = now + double(Seconds);
        KeyValueStore::Instance().SetInt(ShownKey(next), 1);
    }
    if (Label* label = Target.Get()) {
        // An open panel blanks the label but keeps the hint, which reappears if the panel closes
        // in time.
        const std::string& text = panelOpen ? std::string() : _showing;
        if (label->Text != text) label->Text = text;
        label->GetGameObject().SetActive(!text.empty());
    }
}

}  // namespace upshot
