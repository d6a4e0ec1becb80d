#pragma once
/// The game's first lessons after the tutorial: a short hint, at the bottom of the screen, the
/// first time each thing happens (a descent, the danger zone, a drawing cancelled or too short,
/// a mission, a combo, the first loss). Each is shown once in the player's life and remembered
/// in the player's settings; the pause panel's "How to play" lists them all again. A hint waits
/// while a panel is open and never shows during the tutorial.

#include <array>
#include <deque>
#include <string>

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class GameManager;
class GameMenuController;

/// The things a hint explains, in the order "How to play" lists them.
#define UPSHOT_GAME_HINTS(X) \
    X(Descent) X(DangerZone) X(CancelStrip) X(Mission) X(Combo) X(FirstLoss)

enum class GameHint {
#define UPSHOT_HINT_ENUM(name) name,
    UPSHOT_GAME_HINTS(UPSHOT_HINT_ENUM)
#undef UPSHOT_HINT_ENUM
        Count
};
constexpr size_t kGameHintCount = size_t(GameHint::Count);

/// The data name of a hint ("DangerZone").
const char* GameHintName(GameHint hint);

class GameHints final : public Cloneable<GameHints, Behaviour> {
public:
    /// What each hint says (rich text); designer data.
    std::array<std::string, kGameHintCount> Texts;
    /// Seconds of game time a hint stays.
    float Seconds = 5;
    /// The label the hints show in.
    Handle<Label> Target;

    /// The key of the player's settings that remembers a hint as shown ("Hint.Descent").
    static std::string ShownKey(GameHint hint);
    /// Whether the player has seen the hint.
    static bool Shown(GameHint hint);
    /// The hint on screen, or "" when none is.
    const std::string& Showing() const { return _showing; }
    /// Asks for a hint: it shows when nothing else does, once in the player's life; nothing
    /// while a saved game is being rebuilt.
    void Offer(GameHint hint);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Follow(GameManager& gm);
    void Unfollow();

    ObjectId _followed;
    Handle<GameMenuController> _menus;
    std::deque<GameHint> _waiting;
    std::string _showing;
    double _showingUntil = 0;
    bool _turnRunning = false, _turnCleared = false, _warning = false, _tutorial = false;
};

}  // namespace upshot
