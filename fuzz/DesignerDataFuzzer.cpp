// The designer data check on one mutated file at a time. The first byte of an input picks the
// file (its value modulo the number of files, in the order of kFiles); the rest is that file's
// whole content. The file goes into an overlay folder over the shipped data and the data is
// checked as `upshot --check-data DIR` checks it; the settings records under _Configuration
// are also loaded the way the game loads them. Any content must give fault lines (or none),
// never a crash, an exception out of the check, a hang or a leak.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SceneData.h"
#include "framework/config/Configuration.h"
#include "framework/config/ResourceStore.h"
#include "platform/Storage.h"

using namespace upshot;

namespace {

// Fixed, so the first byte of a seed keeps naming the same file when files are added.
const char* const kFiles[] = {
    "scenes/animations.json", "scenes/game.json",        "scenes/materials.json",
    "scenes/scene.json",      "_Configuration/GUI.json", "_Configuration/Gameplay.json",
};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

std::string OverlayDir() {
    return Storage::Join(fuzz::ScratchDir(), "data");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MuteLog();
    const DataSource shipped = DataSource::Shipped();
    for (const char* file : kFiles)
        if (!std::filesystem::is_regular_file(shipped.Resolve(file)))
            fuzz::Fail(std::string("no shipped designer file ") + file);
    // The game reads its settings records from one folder: the overlay holds a whole copy, in
    // which one file at a time is replaced.
    for (const char* file : kFiles)
        if (std::string(file).rfind(Configuration::Folder, 0) == 0)
            fuzz::WriteFile(Storage::Join(OverlayDir(), file),
                            Storage::ReadAllText(shipped.Resolve(file)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;  // no file picked; keep it out of the corpus
    const std::string file = kFiles[data[0] % kFileCount];
    const std::string path = Storage::Join(OverlayDir(), file);
    const std::string shippedPath = DataSource::Shipped().Resolve(file);
    const bool isSettingsRecord = file.rfind(Configuration::Folder, 0) == 0;
    fuzz::WriteFile(path, fuzz::Text(data + 1, size - 1));

    DataSource source = DataSource::Shipped();
    source.overlayDir = OverlayDir();
    const std::vector<std::string> faults = CheckSceneData(source);
    for (const std::string& line : faults)
        if (line.empty() || line.find('\n') != std::string::npos)
            fuzz::Fail("a fault that is not one line: '" + line + "'");

    if (isSettingsRecord) {
        ResourceStore::SetRoot(OverlayDir());
        try {
            ResourceStore::LoadAll(Configuration::Folder, "GUIConfiguration");
        } catch (const std::runtime_error&) {
            // A malformed record, refused with its line.
        }
        ResourceStore::SetRoot(DataSource::Shipped().shippedDir);
        // Back to the shipped record for the next input.
        fuzz::WriteFile(path, Storage::ReadAllText(shippedPath));
    } else {
        std::filesystem::remove(path);
    }
    return 0;
}
