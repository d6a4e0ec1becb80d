#pragma once
/// Label markup: `<b>...</b>` marks bold runs (they may nest); any other text, including tags
/// this renderer does not know, is shown as written.

#include <string>
#include <vector>

namespace upshot::render {

struct TextRun {
    std::u32string text;  ///< code points
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

class RichText {
public:
    /// The runs of a UTF-8 label text; adjacent runs differ in weight. Invalid UTF-8 bytes
    /// become U+FFFD; an unmatched `</b>` is shown as text.
    static std::vector<TextRun> Parse(const std::string& utf8);
    /// Decodes UTF-8 (invalid sequences become U+FFFD).
    static std::u32string DecodeUtf8(const std::string& utf8);
};

}  // namespace upshot::render
