#include "framework/progress/Encryptor.h"

#include <exception>
#include <optional>

#include "framework/util/Base64.h"

namespace upshot {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

/// Copies `bytes`, replacing each maximal subpart of an ill-formed UTF-8 sequence by U+FFFD
/// (the Unicode recommended practice, which common decoders follow).
std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            out += Replacement;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < static_cast<size_t>(length) && i + k < n; ++k) {
            const unsigned char c = at(i + k);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) break;
        }
        if (k == static_cast<size_t>(length)) {
            out.append(bytes.substr(i, k));
        } else {
            out += Replacement;  // the bad byte itself starts the next sequence
        }
        i += k;
    }
    return out;
}

}  // namespace

std::string Encryptor::EncryptBase64(std::string_view value) {
    if (value.empty()) return {};
    try {
        return Base64::Encode(ToValidUtf8(value));
    } catch (const std::exception&) {
        return {};
    }
}

std::string Encryptor::DecryptBase64(std::string_view value) {
    try {
        std::optional<std::string> bytes = Base64::Decode(value);
        if (!bytes) return {};
        return ToValidUtf8(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace upshot
