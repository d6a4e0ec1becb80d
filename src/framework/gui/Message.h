#pragma once
/// The names of the framework's messenger events.

#include <string>

namespace upshot {

class Message {
public:
    /// Carries the new GameState first, the previous one second.
    static constexpr const char* PreGameStateChange = "PreGameStateChange";
    static constexpr const char* PostGameStateChange = "PostGameStateChange";
    static constexpr const char* GUIPanelChange = "GUIPanelChange";
    static constexpr const char* OnGUIProgressChanged = "OnGUIProgressChanged";
    static constexpr const char* OnPowerUpProgressChanged = "OnPowerUpProgressChanged";
    static constexpr const char* OnTutorialFinished = "OnTutorialFinished";
    static constexpr const char* OnPowerUpButtonPressed = "OnPowerUpButtonPressed";
    static constexpr const char* OnEnemyKilled = "OnEnemyKilled";
    /// Not a constant: a text set when the class is first used.
    static inline std::string OnProgressChanged = "OnProgressChanged";
};

}  // namespace upshot
