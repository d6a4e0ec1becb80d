#pragma once
/// Turns the progress record's text into Base64 text and back. The name is historical: this is
/// an encoding that keeps casual eyes off the save file, not encryption.

#include <string>
#include <string_view>

namespace upshot {

class Encryptor {
public:
    /// Base64 of the UTF-8 bytes of `value`; empty text for empty `value`. Byte sequences that
    /// are not valid UTF-8 are encoded as U+FFFD replacement characters.
    static std::string EncryptBase64(std::string_view value);

    /// The UTF-8 text encoded by the Base64 `value` (white space ignored); empty text when
    /// `value` is not Base64. Decoded bytes that are not valid UTF-8 become U+FFFD
    /// replacement characters, one for each maximal invalid sequence.
    static std::string DecryptBase64(std::string_view value);
};

}  // namespace upshot
