/*
 * Searches for the assets folder place by place, noting each place in `tried` before testing it
 * and returning at the first that fits. The short Find only supplies the environment variable and
 * the program's folder to the long one. An empty `folder` in the result means failure, and
 * NotFoundMessage then turns `tried` into the line to show.
 */
#include "app/AssetsLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Storage.h"

#ifndef UPSHOT_INSTALLED_ASSETS
// Used only when the build does not define the path itself.
#define UPSHOT_INSTALLED_ASSETS "../share/upshot/assets"
#endif

namespace upshot {

namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

/// A folder beside the program counts only when it holds the game's settings record.
bool HoldsGameData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "scenes" / "game.json", ec);
}

}  // namespace

AssetsLocation AssetsLocation::Find(const std::string& option, const char* environment,
                                    const std::string& executableFolder) {
    AssetsLocation found;
    if (!option.empty()) {
        found.tried.push_back("--assets " + option);
        if (IsFolder(option)) found.folder = option;
        return found;
    }
    if (environment != nullptr && environment[0] != '\0') {
        found.tried.push_back(std::string("UPSHOT_ASSETS=") + environment);
        if (IsFolder(environment)) {
            found.folder = environment;
            return found;
        }
        // Reached only for a value that is set but is no folder; an empty value counts as unset.
        found.environmentIgnored = true;
    } else {
        found.tried.push_back("UPSHOT_ASSETS (unset)");
    }
    if (executableFolder.empty()) {
        found.tried.push_back("the program's folder (unknown)");
        return found;
    }
    const fs::path program(executableFolder);
    // The `..` is resolved on the text alone: /opt/upshot/bin with the default path gives
    // /opt/upshot/share/upshot/assets, which also reads better in the message.
    for (const fs::path& candidate :
         {program / "assets", (program / InstalledRelativeToProgram()).lexically_normal()}) {
        found.tried.push_back(candidate.string());
        if (HoldsGameData(candidate)) {
            found.folder = candidate.string();
            return found;
        }
    }
    return found;
}

AssetsLocation AssetsLocation::Find(const std::string& option) {
    return Find(option, std::getenv("UPSHOT_ASSETS"), Storage::ExecutableFolder());
}

std::string AssetsLocation::InstalledRelativeToProgram() {
    return UPSHOT_INSTALLED_ASSETS;
}

std::string AssetsLocation::NotFoundMessage() const {
    std::string places;
    for (const std::string& place : tried) places += (places.empty() ? "" : ", ") + place;
    return "no game data found (looked in: " + places +
           "); name the assets folder with --assets DIR or UPSHOT_ASSETS";
}

}  // namespace upshot
