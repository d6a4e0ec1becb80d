/*
 * Finds settings records by type name, either through a search of the folder or by forming the
 * path for a direct request.
 */
#include "framework/config/Configuration.h"

namespace upshot {

std::shared_ptr<Configuration> Configuration::Load(std::string_view typeName) {
    // An unknown name ends here before any file is read, so it cannot fail on a malformed one.
    if (!ResourceStore::IsKnownKind(typeName)) return nullptr;
    auto records = ResourceStore::LoadAll(Folder, typeName);
    return records.empty() ? nullptr : records.front();
}

std::string Configuration::AsyncPathFor(std::string_view typeName) {
    std::string name(typeName);
    constexpr std::string_view word = "Configuration";
    // The search resumes where the word was cut out, so text before that point is not scanned
    // again.
    for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at)) {
        name.erase(at, word.size());
    }
    return std::string(Folder) + "/" + name;
}

}  // namespace upshot
