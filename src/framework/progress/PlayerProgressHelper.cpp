#include "framework/progress/PlayerProgressHelper.h"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "framework/progress/Encryptor.h"
#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

std::string PlayerProgressHelper::SaveFilePath() {
    return Storage::Join(Storage::PersistentDataPath(), "qvpp");
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// `text` without a leading UTF-8 byte-order mark, which some editors put before the text
/// and some before the JSON they encode.
std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

}  // namespace

bool PlayerProgressHelper::DeleteSaveFile() {
    const bool existed = Storage::Delete(SaveFilePath());
    // Only files: something else under such a name was not made by the helper.
    for (const std::string& copy : Storage::KeptCopyPaths(CorruptCopyPath()))
        if (Storage::Exists(copy)) Storage::Delete(copy);
    return existed;
}

std::optional<std::string> PlayerProgressHelper::ReadJsonText() {
    const std::string path = SaveFilePath();
    if (!Storage::Exists(path)) return std::nullopt;
    const std::string content = Storage::ReadAllText(path);
    const std::string_view text = WithoutByteOrderMark(content);
    const std::string json = Encryptor::DecryptBase64(text);
    if (!json.empty()) return std::string(WithoutByteOrderMark(json));

    // Only white space decodes to nothing; anything else that decodes to nothing is not
    // Base64. It is about to be replaced by a new record, so keep a copy of it first; when no
    // copy can be made the file stays as it is and the read fails.
    if (text.find_first_not_of(" \t\r\n\f\v") != std::string_view::npos) {
        std::string kept;
        try {
            kept = Storage::WriteKeptCopy(CorruptCopyPath(), content);
        } catch (const std::exception& e) {
            const std::string message = path +
                                        ": saved progress is not Base64 and no copy of it could "
                                        "be kept (" +
                                        e.what() + "); the file is left as it is";
            Log::Warning(message);
            throw std::runtime_error(message);
        }
        Log::Warning(path +
                     ": saved progress is not Base64; replaced by a new record (the old "
                     "content is kept in " +
                     kept + ")");
    }
    return std::nullopt;
}

void PlayerProgressHelper::WriteJsonText(const std::string& json) {
    Storage::WriteAllText(SaveFilePath(), Encryptor::EncryptBase64(json));
}

}  // namespace upshot
