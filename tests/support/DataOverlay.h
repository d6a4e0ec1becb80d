#pragma once
// The shipped designer data with some files replaced, as `--data DIR` lays a folder over it: for
// tests that feed the data check and the load a file a designer got wrong.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/SceneData.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace upshot::test {

/// The shipped file `relative` (below assets/, e.g. "scenes/panels.json") as JSON.
inline nlohmann::json ShippedJson(const std::string& relative) {
    return nlohmann::json::parse(ReadText(std::string(UPSHOT_ASSETS_DIR) + "/" + relative));
}

/// A folder laid over the shipped data, removed with the overlay.
class DataOverlay {
public:
    /// Replaces the shipped file `relative` by `text` as it stands.
    DataOverlay& WriteText(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(_dir.Path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return *this;
    }
    /// Replaces the shipped file `relative` by `content`.
    DataOverlay& Write(const std::string& relative, const nlohmann::json& content) {
        return WriteText(relative, content.dump(2));
    }
    /// The shipped data with the files written so far in place of theirs.
    DataSource Source() const {
        DataSource source = DataSource::Shipped();
        source.overlayDir = _dir.Path();
        return source;
    }
    /// The data check's fault lines for Source().
    std::vector<std::string> Faults() const { return CheckSceneData(Source()); }

private:
    TempDir _dir;
};

}  // namespace upshot::test
