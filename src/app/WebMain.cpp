// The `upshot` page: the same game in a browser. The saved data lives in the browser's
// persistent storage (the SDL backend mounts it on the save folder, loads it before the game
// starts and writes it back after every save). The page has no command line; it asks the game
// through a few exported functions.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayViewer.h"
#include "app/SceneData.h"
#include "app/ScriptRunner.h"
#include "app/Version.h"
#include "game/GameManager.h"
#include "platform/Camera.h"
#include "platform/DataReader.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"
#include "platform/sdl/SdlApp.h"
#include "ui/GameMenuController.h"

// BrowserPage.js
extern "C" void upshot_page_start_failed(const char* kind, const char* detail);

namespace {

constexpr const char* kAssetsDir = "/assets";  // the page's preloaded designer data
constexpr const char* kSaveDir = "/save";      // mounted on IndexedDB

/// The designer data, read while the browser reads the saved data (the two do not depend on
/// each other), or the faults that kept it from loading.
std::shared_ptr<upshot::SceneData> s_data;
std::optional<std::vector<std::string>> s_dataFaults;
/// The last error line of opening the window ahead of the game, when it could not open.
std::string s_windowError;

/// The session lives for the life of the page: the browser calls the frame loop long after
/// main() has returned.
std::unique_ptr<upshot::GameSession> s_session;
/// Collects the events and log lines that the page's dump query reports; made by the first
/// query, so a page that nobody asks collects nothing.
std::unique_ptr<upshot::ScriptRunner> s_query;
std::ostringstream s_queryOut;
std::string s_lastAnswer;

/// The replay of a `#r=` link, or nothing (with the player's message in `problem`) when it
/// is damaged or not one this game can play.
std::optional<upshot::Replay> LinkReplay(const std::string& fragment, std::string& problem) {
    std::string why;
    const auto game = upshot::ShareLink::Decode(fragment, why);
    try {
        if (!game) throw upshot::ReplayError(upshot::ReplayErrorKind::Malformed, why);
        const upshot::SceneData& data = s_session->data();
        return upshot::Replay::FromLink(*game, upshot::Version(), data.RulesHash,
                                        data.Configuration->GridSize.x);
    } catch (const upshot::ReplayError& e) {
        upshot::Log::Warning(std::string("page: the link's game is refused: ") + e.what());
        problem = std::string("This link's game can't be played back: ") + e.what() +
                  ". A new game starts.";
        return std::nullopt;
    }
}

/// The page's address fragment ("#r=..."), "" when it has none.
std::string PageFragment() {
// EM_ASM names its arguments $0, $1...: JavaScript's names, which pedantic C++ warns of.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    const int size = EM_ASM_INT({ return lengthBytesUTF8(location.hash) + 1; });
    if (size <= 1 || size > 4 << 20) return "";
    std::string text(size_t(size), '\0');
    EM_ASM({ stringToUTF8(location.hash, $0, $1); }, text.data(), size);
#pragma clang diagnostic pop
    text.resize(size_t(size - 1));
    return text;
}

/// Hands the page the reason the game did not start: `kind` "data" or "graphics", and the
/// game's own line.
void TellPageStartFailed(const char* kind, const std::string& detail) {
    upshot_page_start_failed(kind, detail.c_str());
}

/// Marks a moment of the page's start on the browser's performance timeline (the start-up
/// benchmark, bench/WebStartTrace.py, reads the marks).
void Mark(const char* name) {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    EM_ASM({ performance.mark(UTF8ToString($0)); }, name);
#pragma clang diagnostic pop
}

upshot::sdl::WindowOptions WindowOptions() {
    upshot::sdl::WindowOptions window;
    window.fontDir = std::string(kAssetsDir) + "/fonts";
    return window;
}

}  // namespace

extern "C" {

/// Builds and starts the game once the saved data is loaded; the page calls it. When the game
/// cannot start, the page is told why (Module.onStartFailed) and shows it to the player.
EMSCRIPTEN_KEEPALIVE void upshot_web_start() {
    if (s_session) return;
    Mark("upshot:saves-read");
    upshot::GameSessionOptions options;
    options.data.shippedDir = kAssetsDir;
    options.loaded = s_data;
    options.saveDir = kSaveDir;
    options.seed = std::random_device{}();
    options.capabilities.CanQuit = false;  // a page is closed by its browser
    options.capabilities.RecordReplays = true;
    // A reload or a tab the browser discarded comes back to the game as it was left.
    options.resume = true;
    options.audio = upshot::AudioOutput::Device;
    try {
        if (s_dataFaults) throw upshot::DataError(*s_dataFaults);
        s_session = std::make_unique<upshot::GameSession>(std::move(options));
    } catch (const upshot::DataError& e) {
        for (const std::string& line : e.Lines()) upshot::Log::Error(line);
        TellPageStartFailed("data", e.Lines().empty() ? std::string() : e.Lines().front());
        return;
    }
    // A page opened by a game's link plays that game back first; a damaged link says so and
    // the player's own game starts.
    if (const auto fragment = upshot::ShareLink::Fragment(PageFragment())) {
        std::string problem;
        if (auto replay = LinkReplay(*fragment, problem))
            upshot::ReplayViewer::WatchNext(*s_session, std::move(*replay));
        else
            upshot::GameMenuController::ShowNotice(problem);
    }
    Mark("upshot:session");
    const double building = emscripten_get_now();
    s_session->Start();
    Mark("upshot:scene");
    // How long the game's scene took to build, a saved game's rebuild included (the benchmarks
    // read it).
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    EM_ASM({ Module.gameStartMs = $0; }, emscripten_get_now() - building);
#pragma clang diagnostic pop
    // A finished daily game goes to the page's leaderboard (web/leaderboard.js), which sends it
    // to the server that serves the page, or keeps it until one answers.
    upshot::ReplayRecorder::OnFinished = [](const upshot::Replay& replay) {
        if (!replay.Mode.IsDaily() || replay.Tutorial) return;
        const std::string bytes = replay.ToJson();
        const std::string date = replay.Mode.Date.ToString();
// EM_ASM names its arguments $0, $1...: JavaScript's names, which pedantic C++ warns of.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
        EM_ASM(
            {
                if (window.UpshotLeaderboard)
                    UpshotLeaderboard.submit(UTF8ToString($0), HEAPU8.slice($1, $1 + $2));
            },
            date.c_str(), bytes.data(), bytes.size());
#pragma clang diagnostic pop
    };
    upshot::sdl::WindowOptions window = WindowOptions();
    window.mixer = s_session->mixer();
    // The backend logs why the canvas has no picture (no WebGL 2 context, a shader refused);
    // its last error line is what the page shows beside the player's words.
    std::string lastError;
    const int sink =
        upshot::Log::AddSink([&lastError](upshot::LogLevel level, const std::string& line) {
            if (level == upshot::LogLevel::Error) lastError = line;
        });
    const int status = upshot::sdl::RunWindowed(s_session->engine(), window);
    upshot::Log::RemoveSink(sink);
    if (status != 0) {
        upshot::Log::Error("page: the game could not open its canvas");
        TellPageStartFailed("graphics", lastError.empty() ? s_windowError : lastError);
        return;
    }
    EM_ASM({
        if (Module.onGameStarted) Module.onGameStarted();
    });
}

/// Plays the replay file `bytes` (`length` of them) back in the page's viewer
/// (Module.upshotWatchReplay); 1 when it plays (after the player's yes when their game has
/// progress: the game asks first), 0 when it is refused (the game shows why, and the game being
/// played goes on).
EMSCRIPTEN_KEEPALIVE int upshot_web_watch(const char* bytes, int length) {
    if (!s_session || !bytes || length < 0) return 0;
    try {
        upshot::Replay replay = upshot::Replay::Parse(std::string(bytes, size_t(length)));
        replay.CheckPlayable(upshot::Version(), s_session->data().RulesHash);
        // A game of the player's with progress on the board is not put aside unasked.
        upshot::ReplayViewer::AskToWatch(*s_session, std::move(replay));
        return 1;
    } catch (const upshot::ReplayError& e) {
        upshot::Log::Warning(std::string("page: the replay is refused: ") + e.what());
        upshot::GameMenuController::ShowNotice(std::string("That game can't be played back: ") +
                                               e.what());
        return 0;
    }
}

/// Plays the game of a link's fragment ("#r=...", the page's address changed in place) back
/// (asked first, as a file is); 1 when it plays, 0 when the text is no game link or its game is
/// refused (the game says why).
EMSCRIPTEN_KEEPALIVE int upshot_web_open_link(const char* url) {
    if (!s_session || !url) return 0;
    const auto fragment = upshot::ShareLink::Fragment(url);
    if (!fragment) return 0;
    std::string problem;
    auto replay = LinkReplay(*fragment, problem);
    if (!replay) {
        upshot::GameMenuController::ShowNotice(problem);
        return 0;
    }
    upshot::ReplayViewer::AskToWatch(*s_session, std::move(*replay));
    return 1;
}

/// The page's viewer as one JSON object: {"watching":false} when no replay is watched, else
/// whether it has ended, its speed and pause, its problem ("" when none), the turns played and
/// the replayed game's result line (what
/// `upshot --headless --replay` prints for the file). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* upshot_web_watch_state() {
    const upshot::ReplayViewer* viewer =
        s_session ? upshot::ReplayViewer::Of(s_session->engine()) : nullptr;
    if (!viewer) {
        s_lastAnswer = "{\"watching\":false}";
        return s_lastAnswer.c_str();
    }
    nlohmann::ordered_json j;
    j["watching"] = true;
    j["done"] = viewer->Done();
    j["speed"] = viewer->Speed();
    j["paused"] = viewer->Paused();
    j["problem"] = viewer->Problem();
    j["turnsPlayed"] =
        upshot::GameManager::Instance() ? upshot::GameManager::Instance()->TurnsInScene() : 0;
    j["result"] = nlohmann::ordered_json::parse(viewer->ResultLine());
    s_lastAnswer = j.dump();
    return s_lastAnswer.c_str();
}

/// The game's state as the script command `dump` prints it (one JSON object, with the events and
/// log lines since the previous query); "null" before the game runs. The text stays valid until
/// the next call.
EMSCRIPTEN_KEEPALIVE const char* upshot_web_dump() {
    if (!s_query && s_session)
        s_query = std::make_unique<upshot::ScriptRunner>(*s_session, s_queryOut);
    s_lastAnswer = s_query ? s_query->Dump() : "null";
    return s_lastAnswer.c_str();
}

/// The browser's back button: 1 when the game takes it as its back key (it opens the pause,
/// or goes back through the panels), 0 when the pause is open at the top of the menus, where
/// back lets the player leave the page.
EMSCRIPTEN_KEEPALIVE int upshot_web_back() {
    if (!s_session) return 0;
    const upshot::GameMenuController* menus = s_session->Menus();
    if (menus && menus->AtPauseTop()) return 0;
    s_session->engine().InputEvents().KeyDown(upshot::Key::Back);
    return 1;
}

/// 1 while the pause panel is open at the top of the menus (where the back button leaves).
EMSCRIPTEN_KEEPALIVE int upshot_web_at_pause_top() {
    const upshot::GameMenuController* menus = s_session ? s_session->Menus() : nullptr;
    return menus && menus->AtPauseTop() ? 1 : 0;
}

/// Where the centre of cell (x, y) is on the page, in CSS pixels from the canvas's top left, as
/// "[x,y]"; "null" before the game runs.
EMSCRIPTEN_KEEPALIVE const char* upshot_web_cell_to_page(int x, int y) {
    const upshot::Camera* camera = upshot::Camera::Main();
    if (!s_session || !camera) return "null";
    const upshot::Vec2 view = s_session->engine().Input().ScreenSize;
    const upshot::Vec2 p = upshot::sdl::ViewToPage(
        camera->WorldToScreenPoint(upshot::Vec3(float(x), float(y), 0.0f), view));
    char text[64];
    std::snprintf(text, sizeof text, "[%.2f,%.2f]", p.x, p.y);
    s_lastAnswer = text;
    return s_lastAnswer.c_str();
}

/// Where the centre of the panel button whose action is `action` ("Mode", "Resume"...) is on
/// the page, in CSS pixels from the canvas's top left, as "[x,y]"; "null" when no such button is
/// on screen where a tap would reach it. What a test taps, as a player would.
EMSCRIPTEN_KEEPALIVE const char* upshot_web_button_to_page(const char* action) {
    s_lastAnswer = "null";
    if (!s_session || !action) return s_lastAnswer.c_str();
    const upshot::Engine& engine = s_session->engine();
    const upshot::Vec2 view = engine.Input().ScreenSize;
    // The panel data names each button's object after its kind, words and action.
    const std::string suffix = action;
    engine.FindComponent<upshot::UiButton>([&](const upshot::UiButton& button) {
        const std::string& name = button.GetGameObject().Name();
        if (name.rfind("Button:", 0) != 0 || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        const upshot::Vec2 centre = upshot::UiCanvas::RectOf(button.GetGameObject(), view).center;
        if (upshot::UiEventDispatcher::ButtonAt(engine, centre, view) != &button) return false;
        const upshot::Vec2 p = upshot::sdl::ViewToPage(centre);
        char text[64];
        std::snprintf(text, sizeof text, "[%.2f,%.2f]", p.x, p.y);
        s_lastAnswer = text;
        return true;
    });
    return s_lastAnswer.c_str();
}

}  // extern "C"

int main() {
    Mark("upshot:main");
    // The saved data first: the tutorial flag decides how the game starts. The browser reads it
    // while main() goes on; the game starts once it is in.
    upshot::sdl::MountPersistentFolder(kSaveDir, [] { upshot_web_start(); });
    // Meanwhile the designer data is read and checked, then the window is opened (the canvas's
    // context, unless the page made it during a slow download, the shaders and the fonts);
    // unless the page had the saved data in already and the game runs. The data comes first:
    // the browser's GPU process may still be busy with its own start, which the context and the
    // shaders' build wait for.
    if (s_session) return 0;
    upshot::DataSource source;
    source.shippedDir = kAssetsDir;
    try {
        s_data = std::make_shared<upshot::SceneData>(upshot::LoadSceneData(source));
    } catch (const upshot::DataError& e) {
        s_dataFaults = e.Lines();
    }
    Mark("upshot:designer-data");
    const int sink = upshot::Log::AddSink([](upshot::LogLevel level, const std::string& line) {
        if (level == upshot::LogLevel::Error) s_windowError = line;
    });
    upshot::sdl::OpenWindow(WindowOptions());
    upshot::Log::RemoveSink(sink);
    Mark("upshot:window");
    return 0;
}
