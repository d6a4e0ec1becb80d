/*
 * Turns bytes into text three at a time through `Alphabet`, and text back through `Table`, the
 * reverse lookup built from that same alphabet at compile time. Decoding is a single pass that
 * gathers four characters into a group, writes out its bytes and starts the next, giving up at the
 * first fault. Nothing is kept between calls.
 */
#include "framework/util/Base64.h"

#include <array>
#include <cstdint>

namespace upshot {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The marks are negative so that they cannot be mistaken for the digit values 0 to 63.
constexpr int8_t Invalid = -1;
constexpr int8_t Space = -2;
constexpr int8_t Pad = -3;

constexpr std::array<int8_t, 256> MakeTable() {
    std::array<int8_t, 256> table{};
    for (auto& entry : table) entry = Invalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<int8_t>(i);
    for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) table[c] = Space;
    table['='] = Pad;
    return table;
}

constexpr std::array<int8_t, 256> Table = MakeTable();

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Going through unsigned char keeps a byte above 127 from being sign-extended over its
    // neighbours in the group.
    auto byte = [&](size_t k) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut from the top into four 6-bit digits: "Man" gives 19, 22, 5
        // and 46, written "TWFu".
        uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += Alphabet[group >> 6 & 63];
        out += Alphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The 8 bits are filled up with zeros to 12, enough for two digits: "M" gives "TQ==".
        uint32_t group = byte(i) << 16;
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t group = byte(i) << 16 | byte(i + 1) << 8;
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += Alphabet[group >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int filled = 0;      // characters of the current four-character group seen so far
    int padding = 0;     // "=" in the current group
    bool ended = false;  // a padded group has been completed; only white space may follow
    for (char ch : text) {
        const int8_t value = Table[static_cast<unsigned char>(ch)];
        if (value == Space) continue;
        if (value == Invalid || ended) return std::nullopt;
        if (value == Pad) {
            // Padding fills the third or fourth place of the last group only.
            if (filled < 2) return std::nullopt;
            // Padding adds no bits to `group`, so a padded group ends with 18 or 12 bits and needs
            // smaller shifts below.
            ++padding;
        } else {
            if (padding > 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        if (++filled < 4) continue;

        if (padding == 0) {
            out += static_cast<char>(group >> 16 & 0xFF);
            out += static_cast<char>(group >> 8 & 0xFF);
            out += static_cast<char>(group & 0xFF);
        } else if (padding == 1) {
            // 18 bits carry two bytes; the two left over must be zero.
            if ((group & 0x3) != 0) return std::nullopt;
            out += static_cast<char>(group >> 10 & 0xFF);
            out += static_cast<char>(group >> 2 & 0xFF);
        } else {
            // 12 bits carry one byte; the four left over must be zero.
            if ((group & 0xF) != 0) return std::nullopt;
            // "TQ==" leaves 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, the byte "M".
            out += static_cast<char>(group >> 4 & 0xFF);
        }
        ended = padding > 0;
        group = 0;
        filled = 0;
        padding = 0;
    }
    // Input that stops inside a group is refused: "TQ" without its padding fails here.
    if (filled != 0) return std::nullopt;
    return out;
}

}  // namespace upshot
