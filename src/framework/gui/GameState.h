#pragma once
/// The app's states; entering some of them opens a panel (see GUIManager).

namespace upshot {

enum class GameState {
    SplashScreen = 0,
    Settings = 1,
    PreGameplay = 2,
    Gameplay = 3,
    PostGameplay = 4,
    Pause = 5,
    Menu = 6,
    GameOverWin = 7,
    GameOverLose = 8
};

}  // namespace upshot
