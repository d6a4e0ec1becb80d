/*
 * Packs a game into a text for a link's fragment and reads it back. Encoding writes a version
 * byte, flags, header and drawings, appends a checksum of all that, and turns the bytes into
 * base64url. Decoding undoes this in reverse, checking version and checksum before it interprets
 * the rest, and reports the first problem it meets. The two sides must agree on field order,
 * widths and step codes, so a change to one needs the same change in the other.
 */
#include "game/ShareLink.h"

#include <array>
#include <stdexcept>

namespace upshot {

namespace {

constexpr uint8_t kVersion = 1;
constexpr uint8_t kDailyFlag = 1;
constexpr uint8_t kTutorialFlag = 2;
/// A turn's first byte with this bit set is the path form: a first cell (the low 7 bits) and
/// three steps to a neighbour in the next byte; the four-cell drawings a finger makes all fit.
constexpr uint8_t kPathForm = 0x80;
/// More turns than any game could have: a larger count is a damaged link, refused before any
/// allocation follows it.
constexpr uint64_t kMaxTurns = 1u << 20;
// A step's index here is its two-bit code in the link, so reordering the entries would change the
// meaning of existing links.
const Int2 kSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The common reflected CRC-32, one table lookup per byte; the table is built on the first call.
uint32_t Crc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string ToBase64Url(const std::string& bytes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        // Old bits may run off the top of the accumulator without harm, as only the lowest `bits`
        // bits are still to be written.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 63];
        }
    }
    // The last bits are filled up with zeros and no padding sign is added. The single byte 0xFF
    // becomes "_w".
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
    return out;
}

std::optional<std::string> FromBase64Url(const std::string& text) {
    if (text.size() % 4 == 1) return std::nullopt;  // no byte ends there
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '-') v = 62;
        if (c == '_') v = 63;
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // Leftover bits must be the zeros the encoder wrote, so each byte string has exactly one
    // accepted text: "_w" decodes, "_x" does not.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;  // stray bits
    return out;
}

// Writes seven bits per byte, lowest first, with the high bit meaning that more follow: 300
// becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += char(0x80 | (v & 0x7F));
        v >>= 7;
    }
    out += char(v);
}

// Lowest byte first, whatever the byte order of the machine.
void PutFixed(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

/// Reads the payload front to back; any read past its end marks it truncated.
class Reader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : _bytes(bytes) {}
    bool Ok() const { return _ok; }
    bool AtEnd() const { return _at == _bytes.size(); }
    // Past the end it returns 0 and clears `_ok` for good, which lets callers read several fields
    // and test `Ok` once afterwards.
    uint8_t Byte() {
        if (_at >= _bytes.size()) {
            _ok = false;
            return 0;
        }
        return uint8_t(_bytes[_at++]);
    }
    uint64_t Fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(Byte()) << (8 * i);
        return v;
    }
    uint64_t Varint() {
        uint64_t v = 0;
        // At most ten bytes are read, enough for 64 bits. A tenth byte that still announces
        // another marks the input as bad.
        for (int shift = 0; shift < 64 && _ok; shift += 7) {
            const uint8_t b = Byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        _ok = false;
        return 0;
    }

private:
    const std::string& _bytes;
    size_t _at = 0;
    bool _ok = true;
};

/// The path form's steps of a drawing, or nothing when it does not fit that form.
std::optional<uint8_t> PathSteps(const std::vector<Int2>& cells, int width) {
    // The first cell's index has to fit in seven bits, since the eighth marks the path form.
    if (cells.size() != 4 || cells[0].x + cells[0].y * width >= 128) return std::nullopt;
    uint8_t steps = 0;
    for (size_t i = 1; i < 4; ++i) {
        const Int2 d = cells[i] - cells[i - 1];
        int found = -1;
        for (int k = 0; k < 4; ++k)
            if (d == kSteps[k]) found = k;
        if (found < 0) return std::nullopt;
        // Each step takes two bits, the first lowest. Right, up, left are codes 0, 1, 2 and give
        // 0x24; the top two bits stay zero, which the decoder checks.
        steps |= uint8_t(found << (2 * (i - 1)));
    }
    return steps;
}

}  // namespace

std::string ShareLink::Encode(const SharedGame& game) {
    // The width is stored in one byte, and the decoder refuses 0.
    if (game.GridWidth < 1 || game.GridWidth > 255)
        throw std::invalid_argument("a link holds boards 1 to 255 cells wide");
    std::string out;
    out += char(kVersion);
    out += char((game.Daily ? kDailyFlag : 0) | (game.Tutorial ? kTutorialFlag : 0));
    if (game.Daily) {
        // A negative day count would turn into a huge unsigned number in the varint.
        if (game.Date.DaysSinceEpoch() < 0)
            throw std::invalid_argument("a daily board before 1970");
        PutVarint(out, uint64_t(game.Date.DaysSinceEpoch()));
    }
    PutFixed(out, game.Seed, 4);
    PutFixed(out, game.DataHash, 8);
    out += char(game.GridWidth);
    PutVarint(out, game.Drawings.size());
    for (const std::vector<Int2>& cells : game.Drawings) {
        // The link carries no board height, so a row can only be checked for being negative.
        for (Int2 c : cells)
            if (c.x < 0 || c.x >= game.GridWidth || c.y < 0)
                throw std::invalid_argument("a drawn cell off the board: " + ToString(c));
        if (const auto steps = PathSteps(cells, game.GridWidth)) {
            out += char(kPathForm | (cells[0].x + cells[0].y * game.GridWidth));
            out += char(*steps);
            continue;
        }
        // The list form stores its cell count in the first byte, where the high bit must stay
        // clear to tell it from the path form.
        if (cells.size() >= kPathForm) throw std::invalid_argument("a drawing of 128 cells");
        out += char(cells.size());
        // Cells are numbered row by row: at width 10, (3, 2) is 23.
        for (Int2 c : cells) PutVarint(out, uint64_t(c.x) + uint64_t(c.y) * game.GridWidth);
    }
    // The checksum covers every byte before it, so it has to be written last.
    PutFixed(out, Crc32(out), 4);
    return ToBase64Url(out);
}

// `problem` is written only on failure and keeps its old content when a game is returned.
std::optional<SharedGame> ShareLink::Decode(const std::string& text, std::string& problem) {
    const auto bytes = FromBase64Url(text);
    if (!bytes) {
        problem = "the link is damaged (not base64url)";
        return std::nullopt;
    }
    // One version byte and four checksum bytes are the least there can be; the subtraction that
    // cuts off the checksum below relies on this.
    if (bytes->size() < 5) {
        problem = "the link is damaged (too short)";
        return std::nullopt;
    }
    // The version first: a later format may check its bytes differently.
    const uint8_t version = uint8_t((*bytes)[0]);
    if (version != kVersion) {
        problem = "the link is of another format version (" + std::to_string(version) +
                  "; this game reads " + std::to_string(kVersion) + ")";
        return std::nullopt;
    }
    const std::string body = bytes->substr(0, bytes->size() - 4);
    Reader crc(*bytes);
    // Steps over the body so that the next four bytes read are the stored checksum.
    for (size_t i = 0; i < body.size(); ++i) crc.Byte();
    if (uint32_t(crc.Fixed(4)) != Crc32(body)) {
        problem = "the link is damaged (its check does not match: a character changed or lost)";
        return std::nullopt;
    }
    // Reads the body without the checksum, so `AtEnd` means the last drawing has been consumed.
    Reader in(body);
    in.Byte();  // the version, read above
    SharedGame game;
    const uint8_t flags = in.Byte();
    if (flags & ~(kDailyFlag | kTutorialFlag)) {
        problem = "the link is damaged (unknown flags)";
        return std::nullopt;
    }
    game.Daily = flags & kDailyFlag;
    game.Tutorial = flags & kTutorialFlag;
    if (game.Daily) {
        const uint64_t days = in.Varint();
        // Days up to the year 9999: a larger count is damage, not a date.
        if (days > 2932896) {
            problem = "the link is damaged (its date)";
            return std::nullopt;
        }
        game.Date = CalendarDate::FromUnixTime(int64_t(days) * 86400);
    }
    game.Seed = uint32_t(in.Fixed(4));
    game.DataHash = in.Fixed(8);
    game.GridWidth = in.Byte();
    const uint64_t turns = in.Varint();
    // One test covers all header reads, since the reader remembers a failure. The width must be
    // known to be nonzero before the cell arithmetic divides by it.
    if (!in.Ok() || game.GridWidth == 0 || turns > kMaxTurns) {
        problem = "the link is damaged (its header)";
        return std::nullopt;
    }
    const int w = game.GridWidth;
    // Stops as soon as a read fails, so a large turn count cannot keep the loop going past the
    // data.
    for (uint64_t t = 0; t < turns && in.Ok(); ++t) {
        std::vector<Int2> cells;
        const uint8_t head = in.Byte();
        if (head & kPathForm) {
            const int first = head & 0x7F;
            const uint8_t steps = in.Byte();
            if (steps & 0xC0) {
                problem = "the link is damaged (a drawing's steps)";
                return std::nullopt;
            }
            // Undoes the row-by-row numbering: 23 at width 10 is (3, 2). Each step then starts
            // from the cell before it.
            cells.push_back({first % w, first / w});
            for (int i = 0; i < 3; ++i)
                cells.push_back(cells.back() + kSteps[(steps >> 2 * i) & 3]);
        } else {
            for (int i = 0; i < head && in.Ok(); ++i) {
                const uint64_t index = in.Varint();
                // Bounds the row before the conversion to int, which a 64-bit index could
                // overflow.
                if (index / uint64_t(w) > 1u << 20) {
                    problem = "the link is damaged (a cell far off the board)";
                    return std::nullopt;
                }
                cells.push_back({int(index % uint64_t(w)), int(index / uint64_t(w))});
            }
        }
        // Needed above all for the path form, whose steps can leave the board at either side or
        // below row 0.
        for (Int2 c : cells)
            if (c.x < 0 || c.x >= w || c.y < 0) {
                problem = "the link is damaged (a drawn cell off the board)";
                return std::nullopt;
            }
        game.Drawings.push_back(std::move(cells));
    }
    if (!in.Ok()) {
        problem = "the link is damaged (cut short)";
        return std::nullopt;
    }
    if (!in.AtEnd()) {
        problem = "the link is damaged (bytes after the game)";
        return std::nullopt;
    }
    return game;
}

std::string ShareLink::Url(const std::string& address, const SharedGame& game) {
    // Any fragment already on the address is replaced; without a '#' the whole address is kept.
    return address.substr(0, address.find('#')) + "#" + kFragmentKey + Encode(game);
}

std::optional<std::string> ShareLink::Fragment(const std::string& url) {
    const size_t hash = url.find('#');
    if (hash == std::string::npos) return std::nullopt;
    const std::string fragment = url.substr(hash + 1);
    const std::string key = kFragmentKey;
    // A fragment under another key counts as no game. The text returned after the key is not
    // decoded or checked here and may be empty.
    if (fragment.compare(0, key.size(), key) != 0) return std::nullopt;
    return fragment.substr(key.size());
}

}  // namespace upshot
