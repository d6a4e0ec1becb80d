#pragma once
/// A played game carried in a link: the page's address with the game in the fragment
/// (`#r=` and the game in compact binary, base64url), so a link needs no server and stays short
/// (a 100-turn game is about 300 characters of fragment). The layout is documented in
/// docs/replay-format.md. A damaged link is refused with one line, never read as another game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/GameMode.h"
#include "platform/Math.h"

namespace upshot {

/// What a link holds: enough to play the game again on the same rules.
struct SharedGame {
    bool Daily = false;     ///< the daily board of Date; free play otherwise
    bool Tutorial = false;  ///< the board began with the tutorial (its first drawings are its)
    CalendarDate Date;      ///< the daily board's day (only with Daily)
    uint32_t Seed = 0;      ///< the game's seed
    /// The designer data the game was played with (SceneData::RulesHash as a number); 0 in
    /// links made before it was written, which say nothing of their data.
    uint64_t DataHash = 0;
    int GridWidth = 1;  ///< the board's width in cells (1 to 255): cells are numbered by it
    /// Each turn's drawing: its cells in the order drawn (x from 0 to GridWidth - 1, y >= 0).
    std::vector<std::vector<Int2>> Drawings;

    bool operator==(const SharedGame&) const = default;
};

class ShareLink {
public:
    /// The fragment's key: the game follows "#r=".
    static constexpr const char* kFragmentKey = "r=";

    /// The compact binary of `game`, in base64url without padding. Throws std::invalid_argument
    /// for a game no link can hold (a width out of range, a cell off the board's width).
    static std::string Encode(const SharedGame& game);
    /// The game of an encoded text; nothing (with `problem`, one line) when the text is not one:
    /// a character outside base64url, truncated, a damaged byte, another format version.
    static std::optional<SharedGame> Decode(const std::string& text, std::string& problem);

    /// `address` without its fragment, then "#r=" and the game.
    static std::string Url(const std::string& address, const SharedGame& game);
    /// The encoded game of a link or of a fragment alone ("#r=..."), or nothing when it carries
    /// none (no fragment, another key): such a link is not a game link at all.
    static std::optional<std::string> Fragment(const std::string& url);
};

}  // namespace upshot
