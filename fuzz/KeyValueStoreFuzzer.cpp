// The key-value store's file reader on any file content. An input is the whole content of
// prefs.json. Whatever it holds, the store loads (possibly empty, keeping the content beside
// it), and what it then saves loads back to the same store: saving twice gives the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/KeyValueStore.h"
#include "platform/Storage.h"

using namespace upshot;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MuteLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::ScratchDir();
    fuzz::EmptyFolder(dir);
    const std::string path = Storage::Join(dir, KeyValueStore::FileName);
    fuzz::WriteFile(path, fuzz::Text(data, size));

    KeyValueStore loaded(path);
    if (!loaded.Save()) fuzz::Fail("the loaded store could not be saved");
    const std::string first = Storage::ReadAllText(path);
    KeyValueStore reloaded(path);
    if (!reloaded.Save()) fuzz::Fail("the reloaded store could not be saved");
    const std::string second = Storage::ReadAllText(path);
    if (first != second)
        fuzz::Fail("a saved store does not load back the same:\n" + first + "\n---\n" + second);
    if (Storage::Exists(reloaded.CorruptCopyPath()) != Storage::Exists(loaded.CorruptCopyPath()))
        fuzz::Fail("the store's own file was kept aside as unreadable");
    return 0;
}
