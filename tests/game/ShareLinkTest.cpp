// Games carried in links: every kind of game comes back as it went, a long game stays short, and
// a table of damaged links is refused with its reason instead of being read as another game.

#include <gtest/gtest.h>

#include "game/ShareLink.h"

namespace upshot::test {
namespace {

/// A game of `turns` four-cell drawings across an 8-wide board, in the shapes a finger makes.
SharedGame LongGame(int turns) {
    SharedGame g;
    g.Seed = 0xDEADBEEF;
    g.DataHash = 0x0123456789ABCDEFull;
    g.GridWidth = 8;
    for (int t = 0; t < turns; ++t) {
        // The start column cycles through 0 to 4, so the rightmost cell is x + 3 = 7, the last of
        // the eight columns. A longer cycle or a wider shape would leave the board, and Encode
        // refuses such a game.
        const int x = t % 5;
        if (t % 3 == 0)
            g.Drawings.push_back({{x, 0}, {x + 1, 0}, {x + 2, 0}, {x + 3, 0}});
        else if (t % 3 == 1)
            g.Drawings.push_back({{x, 2}, {x, 1}, {x + 1, 1}, {x + 1, 0}});
        else
            g.Drawings.push_back({{x + 3, 3}, {x + 2, 3}, {x + 2, 2}, {x + 2, 1}});
    }
    return g;
}

TEST(ShareLinkTest, EveryKindOfGameComesBackAsItWent) {
    SharedGame daily = LongGame(30);
    daily.Daily = true;
    daily.Date = *CalendarDate::Parse("2026-12-25");
    SharedGame odd = LongGame(2);
    // A drawing not walked cell to cell, and cells whose numbers need more than a byte.
    odd.Drawings.push_back({{0, 0}, {2, 0}, {1, 0}, {3, 0}});
    odd.Drawings.push_back({{7, 40}, {7, 41}});
    // The width belongs to the whole game, so it also governs the drawings added above. 255 is the
    // widest board a link holds, with 254 as its last column; 256 is refused in the last test.
    odd.GridWidth = 255;
    odd.Drawings.push_back({{254, 3}, {253, 3}, {252, 3}, {251, 3}});
    SharedGame tutorial = LongGame(3);
    tutorial.Tutorial = true;
    // The default game covers the empty end of the format, LongGame(100) the long end.
    const std::vector<SharedGame> games = {SharedGame{}, LongGame(1), LongGame(100),
                                           daily,        odd,         tutorial};
    for (const SharedGame& g : games) {
        const std::string text = ShareLink::Encode(g);
        std::string problem;
        const auto back = ShareLink::Decode(text, problem);
        ASSERT_TRUE(back.has_value()) << problem;
        EXPECT_EQ(*back, g) << text;
        // The text goes into a URL fragment as it is, so it may hold only the base64url alphabet,
        // without "=" padding.
        for (char c : text)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                << text;
    }
}

TEST(ShareLinkTest, AHundredTurnGameStaysFarUnderTwoThousandCharacters) {
    const std::string url =
        ShareLink::Url("https://upshot.example/play/index.html#old", LongGame(100));
    // A hundred turns hold 400 cells, so this bound allows less than one character a cell, the
    // address included.
    EXPECT_LT(url.size(), 400u) << url;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(url.rfind("https://upshot.example/play/index.html#r=", 0), 0u)
        << "the old fragment goes";
    const auto fragment = ShareLink::Fragment(url);
    ASSERT_TRUE(fragment.has_value());
    std::string problem;
    // An empty optional never equals a game, so this also fails when the fragment is refused.
    EXPECT_EQ(ShareLink::Decode(*fragment, problem), LongGame(100));
    EXPECT_FALSE(ShareLink::Fragment("https://upshot.example/").has_value());
    EXPECT_FALSE(ShareLink::Fragment("https://upshot.example/#top").has_value());
}

TEST(ShareLinkTest, DamagedLinksAreRefusedWithTheirReason) {
    const std::string good = ShareLink::Encode(LongGame(10));
    std::string changed = good;
    // Picks a letter that differs from the one there, so the text changes whatever the encoder
    // wrote.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    std::string swapped = good;
    std::swap(swapped[20], swapped[21]);
    // Swapping two equal characters changes nothing, so the next one along is tried instead.
    if (swapped == good) std::swap(swapped[20], swapped[22]);
    std::string otherVersion = good;
    // The first character holds the top six bits of the first byte, the second its low two. 'B'
    // stands for 1, so 000001 and the unchanged 01 make 5.
    otherVersion[0] = 'B';  // the version byte becomes 5
    struct Case {
        const char* what;
        std::string text;
        // A part of the expected message. An empty one is found in any message, so that case
        // checks only the refusal.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "too short"},
        {"a character outside base64url", good.substr(0, 8) + "+" + good.substr(9), "base64url"},
        {"padding", good + "==", "base64url"},
        {"a space", good.substr(0, 5) + " " + good.substr(5), "base64url"},
        {"one character changed", changed, "check"},
        {"two characters swapped", swapped, "check"},
        {"cut short", good.substr(0, good.size() - 6), "check"},
        {"a character more", good + "A", ""},
        {"another version", otherVersion, "another format version (5;"},
        {"a short stub", "AQA", "too short"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(ShareLink::Decode(c.text, problem).has_value()) << c.what;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
    }
}

TEST(ShareLinkTest, AGameNoLinkCanHoldIsRefusedWhenMade) {
    SharedGame offBoard = LongGame(1);
    // Columns run from 0 to 7 here, so 8 is the first one outside.
    offBoard.Drawings.push_back({{8, 0}});
    SharedGame wide = LongGame(1);
    wide.GridWidth = 256;
    SharedGame below = LongGame(1);
    below.Drawings.push_back({{1, -1}});
    for (const SharedGame& g : {offBoard, wide, below})
        EXPECT_THROW(ShareLink::Encode(g), std::invalid_argument);
}

}  // namespace
}  // namespace upshot::test
