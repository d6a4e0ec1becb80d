// The progress file reader on any file content. An input is the whole content of the progress
// file. Reading either gives a record or fails with std::runtime_error (never another
// exception, never a crash); a record read saves and reads back to the same JSON; the Base64
// layer decodes its own encoding of any decoded text to that text.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "framework/progress/Encryptor.h"
#include "framework/progress/PlayerProgress.h"
#include "framework/progress/PlayerProgressHelper.h"
#include "platform/Storage.h"

using namespace upshot;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MuteLog();
    Storage::SetPersistentDataPath(fuzz::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content = fuzz::Text(data, size);
    const std::string decoded = Encryptor::DecryptBase64(content);
    if (Encryptor::DecryptBase64(Encryptor::EncryptBase64(decoded)) != decoded)
        fuzz::Fail("decoding the encoding of decoded text does not give the text back");

    fuzz::EmptyFolder(fuzz::ScratchDir());
    fuzz::WriteFile(PlayerProgressHelper::SaveFilePath(), content);
    PlayerProgress progress;
    try {
        progress = PlayerProgressHelper::ReadPlayerProgress();
    } catch (const std::runtime_error&) {
        return 0;  // a file that decodes to something that is not a record: refused, kept
    }
    try {
        progress.FillData();
    } catch (const std::runtime_error&) {
        // A quit time out of the calendar; the record itself was read.
    }
    progress.AddCoins(int(size));
    progress.SpendCoins(int(size) / 2);
    const std::string json = progress.ToJson();
    PlayerProgressHelper::SavePlayerProgress(progress);
    const std::string again = PlayerProgressHelper::ReadPlayerProgress().ToJson();
    if (again != json) fuzz::Fail("a saved record reads back differently:\n" + json + "\n" + again);
    return 0;
}
