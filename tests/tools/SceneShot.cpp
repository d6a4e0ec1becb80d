// Assembles the game from the shipped data (headless, with a scratch save folder) and either
// renders it offscreen to a PNG after a scripted moment of play, or runs it in the real window.
//
//   upshot_sceneshot [--scenario board|popup|clear|warning|win|lose|tutorial|showcase|debris|
//                                overshoot|pause|settings|how-to-play|ask|tutorial-pause|summary]
//                    [--frames N] [--seed N] [--size WxH] [--screen PIXELS_PER_POINT [--handheld]]
//                    [--out FILE.png]
//   (--screen lays the picture out as a window or a page of that size and pixel density lays
//   out its screen, instead of the fixed portrait framing of headless runs)
//   upshot_sceneshot --window [--report FILE]   (prints the window pixels of the drawing cells)
//   upshot_sceneshot --pixel FILE.png X Y       (prints the red, green and blue of one pixel)
//   upshot_sceneshot --cells W H                (prints the window pixels of every board cell
//                                                for a W x H window, with the shipped camera)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "app/SceneData.h"
#include "framework/gui/PanelNameID.h"
#include "platform/Camera.h"
#include "platform/render/Letterbox.h"
#include "platform/sdl/SdlApp.h"
#include "support/GameFixture.h"
#include "ui/GameMenuController.h"
#include "ui/UiController.h"

using namespace upshot;

namespace {

struct Args {
    std::string scenario = "board";
    std::string out = "/tmp/upshot-shot.png";
    std::string report;
    int frames = -1;
    uint32_t seed = 12345;
    int width = 1080, height = 1920;
    bool window = false;
    float pixelsPerPoint = 0;  ///< 0: no screen metrics, the fixed portrait framing
    bool handheld = false;
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "upshot_sceneshot: %s\n", why);
    std::exit(2);
}

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--scenario")
            a.scenario = value();
        else if (arg == "--out")
            a.out = value();
        else if (arg == "--report")
            a.report = value();
        else if (arg == "--frames")
            a.frames = std::atoi(value().c_str());
        else if (arg == "--seed")
            a.seed = uint32_t(std::strtoul(value().c_str(), nullptr, 10));
        else if (arg == "--window")
            a.window = true;
        else if (arg == "--screen")
            a.pixelsPerPoint = float(std::atof(value().c_str()));
        else if (arg == "--handheld")
            a.handheld = true;
        else if (arg == "--size") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &a.width, &a.height) != 2)
                Usage("--size wants WxH");
        } else
            Usage(("unknown argument " + arg).c_str());
    }
    return a;
}

/// The window pixels of the cells of rows [0, rows) for a window of `w` x `h` (no HiDPI scaling),
/// laid out as the window lays out its screen.
void PrintCells(test::GameFixture& game, int w, int h, int rows) {
    const render::Letterbox view = render::Letterbox::Whole(w, h);
    InputState screen = game.engine().Input();
    screen.Screen = ScreenMetrics{};
    screen.Screen.Size = view.ViewSize();
    screen.ScreenSize = view.ViewSize();
    game.engine().SetInput(screen);
    Camera* camera = Camera::Main();
    if (!camera) return;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < game.config().GridSize.x; ++x) {
            const Vec2 p =
                camera->WorldToScreenPoint(Vec3(float(x), float(y), 0.0f), view.ViewSize());
            std::printf("CELL %d %d %d %d\n", x, y, int(float(view.x) + p.x),
                        int(float(h) - (float(view.y) + p.y)));
        }
    std::fflush(stdout);
}

/// Prints "R G B" of the pixel at (x, y), from the top left, of a PNG.
int PrintPixel(const char* path, int x, int y) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path, &w, &h, &n, 3);
    if (!pixels) {
        std::fprintf(stderr, "upshot_sceneshot: cannot read %s\n", path);
        return 1;
    }
    const bool inside = x >= 0 && y >= 0 && x < w && y < h;
    if (inside) {
        const unsigned char* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 3;
        std::printf("%d %d %d\n", p[0], p[1], p[2]);
    } else {
        std::fprintf(stderr, "upshot_sceneshot: (%d, %d) is outside the %d x %d image\n", x, y, w,
                     h);
    }
    stbi_image_free(pixels);
    return inside ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--pixel") == 0)
        return PrintPixel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "--cells") == 0) {
        test::GameOptions options;
        options.settings = {{"TutorialMode", "Never"}};
        test::GameFixture game(options);
        game.log().Clear();
        PrintCells(game, std::atoi(argv[2]), std::atoi(argv[3]), game.config().GridSize.y);
        return 0;
    }
    const Args args = Parse(argc, argv);
    const std::string fontDir = DataSource::Shipped().shippedDir + "/fonts";
    test::GameOptions options;
    options.seed = args.seed;
    if (args.scenario == "tutorial" || args.scenario == "tutorial-pause")
        options.settings = {{"TutorialMode", "Always"}};
    if (args.pixelsPerPoint > 0 && !args.window) {
        ScreenMetrics screen;
        screen.Size = Vec2(float(args.width), float(args.height));
        screen.PixelsPerPoint = args.pixelsPerPoint;
        screen.Handheld = args.handheld;
        options.Screen(screen);
    }
    test::GameFixture game(options);
    game.log().Clear();

    if (args.window) {
        int drawn = 0;
        game.gm().DrawnFigureEvent.Add(&game, 0, [&drawn] { ++drawn; });
        game.engine().InputEvents().SetScreenSize({540, 960});
        PrintCells(game, 540, 960, game.config().DrawingAreaHeight);
        sdl::WindowOptions window;
        window.title = "Upshot";
        window.fontDir = fontDir;
        const int code = sdl::RunWindowed(game.engine(), window);
        if (!args.report.empty()) {
            std::ofstream r(args.report);
            r << "exit " << code << "\n";
            r << "drawn " << drawn << "\n";
            r << "cubes " << game.CubeCount() << "\n";
            r << "drawcalls " << sdl::LastFrameDrawCalls() << "\n";
            for (const std::string& row : game.Board()) r << "row " << row << "\n";
        }
        return code;
    }

    const float dt = 1.0f / 60.0f;
    std::unique_ptr<Task> held;
    if (args.scenario == "board" || args.scenario == "tutorial") {
        game.Steps(args.frames >= 0 ? args.frames : 120, dt);
    } else if (args.scenario == "popup") {
        // The first mission's popup opens with the game; mid-way it stands at full size.
        game.Steps(args.frames >= 0 ? args.frames : 40, dt);
    } else if (args.scenario == "clear" || args.scenario == "showcase") {
        game.Settle();
        // The top row lacks one cube; a line drawn under the gap flies up and completes it.
        std::vector<std::string> rows(size_t(game.config().GridSize.y), std::string(8, '.'));
        rows[0] = "1234.012";
        rows[1] = "30.2.104";
        rows[2] = "2..3...1";
        game.SetBoard(rows);
        game.Draw({{4, 1}, {4, 2}, {4, 3}, {4, 4}});
        if (args.scenario == "showcase") {
            // The cleared row completes a mission: debris, confetti and the win popup at once.
            UiController* ui =
                game.engine().FindComponent<UiController>([](const UiController&) { return true; });
            int frames = -1;
            game.gm().OnClearedLineEvent.Add(&game, 1, [&](int) {
                if (ui && !held) held = std::make_unique<Task>(ui->ShowWinPopup(nullptr));
                frames = 0;
            });
            for (int i = 0; i < 600 && frames < (args.frames >= 0 ? args.frames : 20); ++i) {
                game.Step(dt);
                if (frames >= 0) ++frames;
            }
        } else {
            game.Steps(args.frames >= 0 ? args.frames : 38, dt);
        }
    } else if (args.scenario == "warning") {
        game.Settle();
        // Columns 0 to 2 stand down to row 7; a line shot up column 4 to 7 clears nothing (the
        // top row still lacks column 3), so the blocks step down into the danger zone.
        std::vector<std::string> rows(size_t(game.config().GridSize.y), std::string(8, '.'));
        for (size_t r = 0; r < 9; ++r) rows[r] = std::string(1, char('0' + r % 5)) + "12" + ".....";
        game.SetBoard(rows);
        game.Draw({{4, 1}, {5, 1}, {6, 1}, {7, 1}});
        game.Steps(args.frames >= 0 ? args.frames : 180, dt);
    } else if (args.scenario == "win") {
        game.Settle();
        UiController* ui =
            game.engine().FindComponent<UiController>([](const UiController&) { return true; });
        if (ui) held = std::make_unique<Task>(ui->ShowWinPopup(nullptr));
        game.Steps(args.frames >= 0 ? args.frames : 24, dt);
    } else if (args.scenario == "lose") {
        game.Settle();
        UiController* ui =
            game.engine().FindComponent<UiController>([](const UiController&) { return true; });
        if (ui) ui->StartCoroutine(ui->PlayLoseAnimation());
        game.Steps(args.frames >= 0 ? args.frames : 30, dt);
    } else if (args.scenario == "debris") {
        // The top row lacks columns 2 to 5; the line that completes it bursts it at the top of
        // the board, and its debris falls the whole board while the player may draw again.
        game.Settle();
        std::vector<std::string> rows(size_t(game.config().GridSize.y), std::string(8, '.'));
        rows[0] = "11....11";
        rows[3] = "1......1";
        game.SetBoard(rows);
        game.Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
        int frames = -1;
        game.gm().OnClearedLineEvent.Add(&game, 1, [&](int) { frames = 0; });
        for (int i = 0; i < 600 && frames < (args.frames >= 0 ? args.frames : 75); ++i) {
            game.Step(dt);
            if (frames >= 0) ++frames;
        }
    } else if (args.scenario == "overshoot") {
        // A line shot up an empty column flies past the top row before it settles there.
        game.Settle();
        std::vector<std::string> rows(size_t(game.config().GridSize.y), std::string(8, '.'));
        rows[0] = "11....11";
        game.SetBoard(rows);
        game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        game.Steps(args.frames >= 0 ? args.frames : 14, dt);
    } else if (args.scenario == "pause" || args.scenario == "settings" ||
               args.scenario == "how-to-play" || args.scenario == "ask" ||
               args.scenario == "tutorial-pause") {
        // The first popup (the mission's, or the tutorial's board) with a panel over it.
        game.Steps(args.scenario == "tutorial-pause" ? 120 : 30, dt);
        if (GameMenuController* menus = game.session().Menus()) {
            menus->Pause();
            game.Steps(10, dt);
            if (args.scenario == "settings") menus->OpenSettings();
            if (args.scenario == "how-to-play") menus->OpenHowToPlay();
            // The asking panel with the most words.
            if (args.scenario == "ask") menus->AskFirst(PanelNameID::ConfirmWatch, [] {});
        }
        game.Steps(args.frames >= 0 ? args.frames : 50, dt);
    } else if (args.scenario == "summary") {
        // A block one descent from the lose row: the next turn loses, the lose popup plays and
        // the summary comes over it.
        game.Settle();
        std::vector<std::string> rows(size_t(game.config().GridSize.y), std::string(8, '.'));
        rows[9] = "....1...";
        game.SetBoard(rows);
        game.Draw({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        GameMenuController* menus = game.session().Menus();
        for (int i = 0; i < 900 && menus && menus->OpenPanelName() != "GameoverLose"; ++i)
            game.Step(dt);
        game.Steps(args.frames >= 0 ? args.frames : 40, dt);
    } else {
        Usage(("unknown scenario " + args.scenario).c_str());
    }

    if (!sdl::RenderScreenshot(game.engine(), args.out, fontDir, args.width, args.height)) return 1;
    std::printf("%s: %d draw calls, %d cubes on the board\n", args.out.c_str(),
                sdl::LastFrameDrawCalls(), game.CubeCount());
    return 0;
}
