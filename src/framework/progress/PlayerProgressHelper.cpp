#include "framework/progress/PlayerProgressHelper.h"

#include "framework/progress/Encryptor.h"
#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

std::string PlayerProgressHelper::SaveFilePath() {
    return Storage::Join(Storage::PersistentDataPath(), "qvpp");
}

bool PlayerProgressHelper::DeleteSaveFile() {
    const bool existed = Storage::Delete(SaveFilePath());
    Storage::Delete(CorruptCopyPath());
    return existed;
}

std::optional<std::string> PlayerProgressHelper::ReadJsonText() {
    const std::string path = SaveFilePath();
    if (!Storage::Exists(path)) return std::nullopt;
    const std::string content = Storage::ReadAllText(path);
    std::string json = Encryptor::DecryptBase64(content);
    if (!json.empty()) return json;

    // Only white space decodes to nothing; anything else that decodes to nothing is not
    // Base64. It is about to be replaced by a new record, so keep a copy of it first.
    if (content.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
        Storage::WriteAllText(CorruptCopyPath(), content);
        Log::Warning(path +
                     ": saved progress is not Base64; replaced by a new record (the old "
                     "content is kept in " +
                     CorruptCopyPath() + ")");
    }
    return std::nullopt;
}

void PlayerProgressHelper::WriteJsonText(const std::string& json) {
    Storage::WriteAllText(SaveFilePath(), Encryptor::EncryptBase64(json));
}

}  // namespace upshot
