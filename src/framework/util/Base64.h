#pragma once
/// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4), no line breaks.

#include <optional>
#include <string>
#include <string_view>

namespace upshot {

class Base64 {
public:
    /// The Base64 text of `bytes`; empty for empty input.
    static std::string Encode(std::string_view bytes);

    /// The bytes encoded by `text`, ignoring white space (space, tab, line breaks, form feed,
    /// vertical tab) anywhere in it. Nothing when anything else is wrong: a character outside
    /// the alphabet, a length that is not a whole number of four-character groups, padding
    /// anywhere but at the end, or padded-out bits that are not zero.
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace upshot
