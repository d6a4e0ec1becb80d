/*
 * Turns a label string into bold and plain runs in two passes. Parse first has DecodeUtf8 make
 * code points of the bytes, then scans those once, and a nesting depth sets the weight of each
 * character it appends. Malformed input never stops either pass.
 */
#include "platform/render/RichText.h"

namespace upshot::render {

std::u32string RichText::DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // Checked before the loop reads ahead: a three-byte lead with only two bytes left fails
        // here.
        bool valid = i + size_t(extra) < s.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The bytes C0 80 decode to 0, below kMin[1] = 0x80, so they are refused.
        if (valid && (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            valid = false;
        if (!valid) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so a good character after it survives: E2 41 gives
            // U+FFFD, then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

std::vector<TextRun> RichText::Parse(const std::string& utf8) {
    static const std::u32string kOpen = U"<b>", kClose = U"</b>";
    const std::u32string text = DecodeUtf8(utf8);
    std::vector<TextRun> runs;
    int depth = 0;
    auto append = [&](char32_t c) {
        const bool bold = depth > 0;
        // A run opens only when a character needs it, so an empty bold pair neither leaves a run
        // nor splits the text around it.
        if (runs.empty() || runs.back().bold != bold) runs.push_back({{}, bold});
        runs.back().text.push_back(c);
    };
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, kOpen.size(), kOpen) == 0) {
            // Without a matching close, the rest of the text stays bold.
            ++depth;
            i += kOpen.size();
        } else if (depth > 0 && text.compare(i, kClose.size(), kClose) == 0) {
            --depth;
            i += kClose.size();
        } else {
            append(text[i++]);
        }
    }
    return runs;
}

}  // namespace upshot::render
