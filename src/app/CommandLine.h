#pragma once
/// The `upshot` command line: the options, their parsing and checks, the help text, and the
/// run of a parsed command line (data check, windowed game, or a headless run of the bot, a
/// script or a number of frames, optionally ending in a screenshot).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/GameMode.h"
#include "platform/Engine.h"
#include "platform/audio/Mixer.h"

namespace upshot {

/// Bad command-line input; what() says what is wrong, for one line after "upshot: ".
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<uint32_t> seed;
    std::string assetsDir;  ///< --assets: the game's data folder; "" to search for it
    std::string dataDir;    ///< overlay folder of designer data; "" for none
    std::vector<std::pair<std::string, std::string>> settings;  ///< --set FIELD=VALUE, in order
    std::string saveDir;  ///< "" for the default persistent data folder
    bool checkData = false;
    std::string checkDataDir;  ///< the overlay named after --check-data, if any
    std::optional<int> autoplay;
    std::string script;  ///< "" for none, "-" for standard input
    std::string screenshot;
    std::optional<int> frames;
    int hz = 60;                        ///< --hz: steps a second of a headless run
    std::optional<CalendarDate> daily;  ///< --daily DATE: the daily board of that day
    std::string replay;                 ///< --replay FILE: a recorded game to play back
    bool verify = false;                ///< --verify: compare the replayed result
    std::string server;  ///< --server URL: the daily leaderboard finished daily games go to
    std::string name;    ///< --name NAME: the name on that board ("" for the one kept)

    /// True when the game runs without a window (--headless or a mode that needs none).
    bool RunsHeadless() const;

    /// Parses the arguments after the program name; throws CommandLineError.
    static CommandLine Parse(const std::vector<std::string>& args);
    /// The text of `upshot --help`, made from the table of options Parse reads.
    static std::string Usage();
};

/// What the command line needs from a window backend; empty functions mean there is none.
/// `assetsDir` is the game's data folder found at start (the renderer's fonts live there).
struct WindowBackend {
    std::function<bool()> displayAvailable;
    /// Runs the windowed game on an engine whose scene is loaded, its sound coming from `mixer`
    /// (null for none); returns the exit code.
    std::function<int(Engine&, const std::string& assetsDir, Mixer* mixer)> runWindowed;
    /// Renders the current scene to a PNG; false when it could not (the backend logs why).
    std::function<bool(Engine&, const std::string& pngPath, const std::string& assetsDir)>
        renderScreenshot;
};

/// Runs `upshot` with `args` (without the program name). Results go to `out`, messages and log
/// lines to `err`; `in` is the script for `--script -`. Returns the exit code: 0 success,
/// 1 a failed run (no display, a stuck game, a screenshot not written), 2 bad input (command
/// line, designer data, script).
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err, const WindowBackend& backend);

}  // namespace upshot
