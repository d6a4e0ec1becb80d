/*
 * Turns the raw id, name and body of a request into a Submission, or into the first refusal that
 * applies. Read checks the id, then the name, then the body's size, and copies the replay only
 * once all have passed. CheckedName walks the name one code point at a time through DecodeUtf8 and
 * IsPrintable, so its limit counts characters, not bytes. Nothing is kept between calls.
 */
#include "server/SubmissionReader.h"

#include <cstdint>

namespace upshot::server {

namespace {
/// Decodes one UTF-8 code point at `at`, advancing it; -1 for an invalid or overlong sequence.
int32_t DecodeUtf8(std::string_view text, size_t& at) {
    // The lead byte is read unchecked, so `at` must be below text.size() on entry.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    int length = 0;
    int32_t point = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        // A continuation byte (0x80 to 0xBF) cannot start a character, and leads from 0xF8 up are
        // not UTF-8.
        return -1;
    }
    // Checked before the loop, which would otherwise read past the end of a name cut off in
    // mid-character.
    if (at + length > text.size()) return -1;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return -1;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
    // decodes to 0 in two bytes, below 0x80, so it is refused as overlong; surrogates are refused
    // too.
    static constexpr int32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return -1;
    }
    at += length;
    return point;
}

/// Printable: no control characters (C0, DEL, C1), no line or paragraph separators, and none of
/// the invisible direction overrides that would let a name turn the board's text around.
bool IsPrintable(int32_t point) {
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return false;
    if (point == 0x2028 || point == 0x2029) return false;
    if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) return false;
    if (point == 0xFEFF || (point >= 0xFFF9 && point <= 0xFFFB)) return false;
    return true;
}
}  // namespace

bool SubmissionReader::IsPlayerId(std::string_view player) {
    if (player.size() < kMinPlayerLength || player.size() > kMaxPlayerLength) return false;
    // Plain range comparisons keep the check to ASCII, whatever the locale.
    for (const char c : player) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string SubmissionReader::CheckedName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // A name many times the allowed length is refused before it is decoded.
    if (name.empty() || name.size() > kMaxNameCharacters * 4) return "";
    size_t characters = 0;
    // No step here: DecodeUtf8 advances `at` itself. It leaves it in place on failure, so the loop
    // must return on -1 or it would never end.
    for (size_t at = 0; at < name.size();) {
        const int32_t point = DecodeUtf8(name, at);
        if (point < 0 || !IsPrintable(point)) return "";
        ++characters;
    }
    // The byte limit before decoding is 96, which 24 four-byte characters just fit; 30 ASCII
    // letters pass that one and are refused here.
    if (characters > kMaxNameCharacters) return "";
    return std::string(name);
}

std::variant<Submission, ApiRefusal> SubmissionReader::Read(std::string_view player,
                                                            std::string_view name,
                                                            std::string_view body) {
    if (!IsPlayerId(player)) {
        return ApiRefusal{400, "bad-player", "player must be 8 to 64 letters, digits, '-' or '_'"};
    }
    std::string checkedName = CheckedName(name);
    // CheckedName's "" can stand for a refusal because an empty name is never allowed.
    if (checkedName.empty()) {
        return ApiRefusal{400, "bad-name", "name must be 1 to 24 characters of printable text"};
    }
    if (body.size() > kMaxReplayBytes) {
        return ApiRefusal{413, "too-large", "a replay is at most 65536 bytes"};
    }
    if (body.empty()) {
        return ApiRefusal{400, "malformed", "the body must be the replay file"};
    }
    return Submission{std::string(player), std::move(checkedName), std::string(body)};
}

}  // namespace upshot::server
