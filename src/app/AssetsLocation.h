#pragma once
/// Where the game's data (the `assets` folder) is found at run time. Nothing about it is
/// compiled in but the installed folder's place relative to the program, so a built tree, an
/// install and an install moved elsewhere all find their own data.

#include <string>
#include <vector>

namespace upshot {

/// The outcome of a search for the assets folder.
struct AssetsLocation {
    /// The folder found; "" when none was.
    std::string folder;
    /// Every place looked at, in order, as shown to the player ("UPSHOT_ASSETS (unset)",
    /// "/opt/upshot/bin/assets").
    std::vector<std::string> tried;
    /// True when UPSHOT_ASSETS names something that is not a folder (the search went on).
    bool environmentIgnored = false;

    /// The places, in order, the first that fits winning:
    ///  1. `option` (`--assets DIR`) when not empty: used if it is a folder, and nothing else
    ///     is tried (an explicit choice is never second-guessed);
    ///  2. `environment` (`UPSHOT_ASSETS`, nullptr or "" when unset) when it is a folder;
    ///  3. `assets` next to the program (the build tree, an unpacked archive);
    ///  4. the installed share folder relative to the program (`../share/upshot/assets` for
    ///     the default install layout).
    /// Places 3 and 4 must hold `scenes/game.json`, so an unrelated `assets` folder beside
    /// an installed program is passed over. `executableFolder` "" skips them.
    static AssetsLocation Find(const std::string& option, const char* environment,
                               const std::string& executableFolder);
    /// Find with this process's UPSHOT_ASSETS and the running program's folder.
    static AssetsLocation Find(const std::string& option);

    /// The installed share folder relative to the program's folder (from the install layout).
    static std::string InstalledRelativeToProgram();

    /// The one line that says none was found and where the search looked.
    std::string NotFoundMessage() const;
};

}  // namespace upshot
