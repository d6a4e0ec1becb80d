#pragma once
/// Points the persistent data folder at a fresh temporary folder and starts the key-value
/// store afresh for one test; puts the previous folder back (and removes any write hook, fault,
/// refusal and claim) on destruction.

#include <string>

#include "platform/KeyValueStore.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot::test {

class ScopedDataFolder {
public:
    ScopedDataFolder() : _previous(Storage::PersistentDataPath()) {
        Storage::SetPersistentDataPath(_folder.Path());
        KeyValueStore::ResetInstance();
    }
    ~ScopedDataFolder() {
        Storage::SetWriteHook({});
        Storage::SetFault({});
        Storage::RefuseSaves("");
        Storage::ReportWriteBackProblem("");
        Storage::ReleaseClaims();
        KeyValueStore::ResetInstance();
        Storage::SetPersistentDataPath(_previous);
    }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    const std::string& Path() const { return _folder.Path(); }
    std::string File(const std::string& name) const { return Storage::Join(Path(), name); }

private:
    std::string _previous;
    TempDir _folder;
};

}  // namespace upshot::test
