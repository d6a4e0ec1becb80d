/*
 * Checks how a player's progress is saved and read back, and the text encoding underneath. A
 * record is written as JSON, turned into Base64 and stored in one file; reading goes the other
 * way, and the tests damage the content at each layer. The layer that fails decides the outcome: a
 * missing or blank file silently becomes a new record, text that is not Base64 is copied aside
 * with a warning first, and Base64 that holds no valid record raises and leaves the file alone.
 * The file tests share a scoped data folder and a captured log, while the others work in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/progress/Encryptor.h"
#include "framework/progress/PlayerProgress.h"
#include "framework/progress/PlayerProgressHelper.h"
#include "framework/util/Base64.h"
#include "platform/Log.h"
#include "platform/ScopedDataFolder.h"
#include "platform/Storage.h"

namespace upshot {
namespace {

using test::ScopedDataFolder;

// The exact text of a new record. Order and spelling count, `unitsUpdgradeIndex` included, so
// renaming or moving a member breaks the comparison as it would change the file format. The quit
// time is written as 0.0, not 0.
const std::string NewRecordJson =
    "{\"Level\":0,\"globalLevelDoneCount\":0,\"tutorialDone\":false,\"wallUpgradeIndex\":0,"
    "\"unitsUpdgradeIndex\":0,\"coins\":0,\"musicOn\":true,\"sfxOn\":true,\"hapticOn\":true,"
    "\"appQuitTime\":0.0,\"finishedTutorials\":0}";

// Compares the eleven members that go into the file. appQuitDateTime is left out because FillData
// derives it and it is not saved. The quit time is compared exactly, without tolerance. A new
// saved member needs a line here, or its loss would go unnoticed.
void ExpectSameSavedMembers(const PlayerProgress& a, const PlayerProgress& b) {
    EXPECT_EQ(a.Level, b.Level);
    EXPECT_EQ(a.globalLevelDoneCount, b.globalLevelDoneCount);
    EXPECT_EQ(a.tutorialDone, b.tutorialDone);
    EXPECT_EQ(a.wallUpgradeIndex, b.wallUpgradeIndex);
    EXPECT_EQ(a.unitsUpdgradeIndex, b.unitsUpdgradeIndex);
    EXPECT_EQ(a.coins, b.coins);
    EXPECT_EQ(a.musicOn, b.musicOn);
    EXPECT_EQ(a.sfxOn, b.sfxOn);
    EXPECT_EQ(a.hapticOn, b.hapticOn);
    EXPECT_EQ(a.appQuitTime, b.appQuitTime);
    EXPECT_EQ(a.finishedTutorials, b.finishedTutorials);
}

class PlayerProgressFileTest : public ::testing::Test {
protected:
    std::string SaveFile() const { return PlayerProgressHelper::SaveFilePath(); }
    // Undoes only the Base64 layer, so tests see the JSON as stored and not as the record parser
    // understands it. The file must hold valid Base64, because the result is dereferenced
    // directly.
    std::string SavedJson() const { return *Base64::Decode(Storage::ReadAllText(SaveFile())); }

    ScopedDataFolder data;
    LogCapture log;
};

TEST_F(PlayerProgressFileTest, SaveFileIsQvppInThePersistentDataFolder) {
    EXPECT_EQ(SaveFile(), data.Path() + "/qvpp");
}

TEST_F(PlayerProgressFileTest, ReadingWithoutAFileSavesANewRecord) {
    // Reading has a side effect: with no file present, the new record is also saved, and the
    // checks below look at that file.
    PlayerProgress progress = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    EXPECT_EQ(progress.Level, 0);
    EXPECT_EQ(progress.coins, 0);
    EXPECT_TRUE(progress.musicOn);
    EXPECT_TRUE(progress.sfxOn);
    EXPECT_TRUE(progress.hapticOn);

    // Exactly the eleven members, in order, no white space, as bare Base64 text.
    const std::string content = Storage::ReadAllText(SaveFile());
    EXPECT_EQ(content, Base64::Encode(NewRecordJson));
    EXPECT_EQ(content.find_first_of(" \r\n"), std::string::npos);
    EXPECT_EQ(SavedJson(), NewRecordJson);
}

TEST_F(PlayerProgressFileTest, SaveThenReadKeepsEveryMember) {
    PlayerProgress saved;
    // The values differ from those of a new record, so a member dropped on the way would show. The
    // integers include both ends of the 32-bit range. The lowest is written as a subtraction
    // because 2147483648 does not fit in an int.
    saved.Level = 41;
    saved.globalLevelDoneCount = -3;
    saved.tutorialDone = true;
    saved.wallUpgradeIndex = 2147483647;
    saved.unitsUpdgradeIndex = -2147483647 - 1;
    saved.coins = 1234;
    saved.musicOn = false;
    saved.sfxOn = false;
    saved.hapticOn = false;
    // Counted in minutes from 0001-01-01 00:00. 738959 whole days take 1064100960 of them, and the
    // remaining 750.5 minutes are 12:30:30.
    saved.appQuitTime = 1064101710.5;  // 2024-03-15 12:30:30
    saved.finishedTutorials = 5;
    // Fills the date of the saved record, so the minimum date found after reading proves that it
    // does not travel through the file.
    saved.FillData();
    PlayerProgressHelper::SavePlayerProgress(saved);

    PlayerProgress read = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    ExpectSameSavedMembers(read, saved);
    EXPECT_EQ(read.appQuitDateTime, PlayerProgress::MinDateTime()) << "reading does not fill";
    EXPECT_EQ(PlayerProgress::FormatDateTime(read.appQuitDateTime), "0001-01-01 00:00:00");
    read.FillData();
    EXPECT_EQ(PlayerProgress::FormatDateTime(read.appQuitDateTime), "2024-03-15 12:30:30");
    EXPECT_EQ(SavedJson().find("appQuitDateTime"), std::string::npos);
}

TEST_F(PlayerProgressFileTest, FractionalQuitTimeRoundTripsExactly) {
    PlayerProgress saved;
    // As a double this sum is 0.30000000000000004 and not 0.3. A writer that rounded to fewer
    // digits would change it, and the exact comparison below would fail.
    saved.appQuitTime = 0.1 + 0.2;  // not a short decimal
    PlayerProgressHelper::SavePlayerProgress(saved);
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().appQuitTime, 0.1 + 0.2);
}

TEST_F(PlayerProgressFileTest, ContentThatIsNotBase64IsReplacedByANewRecord) {
    Storage::WriteAllText(SaveFile(), "!");
    PlayerProgress progress = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    EXPECT_EQ(progress.Level, 0);
    EXPECT_EQ(SavedJson(), NewRecordJson);
    // The unreadable content is not thrown away unseen.
    EXPECT_EQ(Storage::ReadAllText(PlayerProgressHelper::CorruptCopyPath()), "!");
    // Stops the test here if there is no warning, because the next line reads the first one by
    // index.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find(SaveFile()), std::string::npos);
}

TEST_F(PlayerProgressFileTest, AByteOrderMarkBeforeTheBase64OrTheJsonIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    PlayerProgress saved;
    saved.coins = 42;
    saved.Level = 3;
    const std::string json = saved.ToJson();
    // The mark may stand before the Base64, inside it before the JSON, or in both places, and a
    // line break may follow the text. All four must give the same record.
    for (const std::string& content :
         {bom + Base64::Encode(json), Base64::Encode(bom + json), bom + Base64::Encode(bom + json),
          bom + Base64::Encode(json) + "\r\n"}) {
        SCOPED_TRACE(content);
        Storage::WriteAllText(SaveFile(), content);
        const PlayerProgress read = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
        EXPECT_EQ(read.coins, 42);
        EXPECT_EQ(read.Level, 3);
        EXPECT_EQ(Storage::ReadAllText(SaveFile()), content) << "read, not replaced";
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(Storage::Exists(PlayerProgressHelper::CorruptCopyPath()));

    // A mark and nothing else is an empty file.
    Storage::WriteAllText(SaveFile(), bom);
    // With the mark skipped nothing is left, so this follows the path of a blank file: a new
    // record and no warning.
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().coins, 0);
    EXPECT_EQ(SavedJson(), NewRecordJson);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PlayerProgressFileTest, UnreadableContentIsKeptAtTheNextFreeNameOrNotReplacedAtAll) {
    const std::string corrupt = PlayerProgressHelper::CorruptCopyPath();
    // The candidate names in the order they are tried. The first is blocked by the folder made
    // below, so the copy must land at names[1].
    const std::vector<std::string> names = Storage::KeptCopyPaths(corrupt);
    Storage::WriteAllText(corrupt + "/inside", "x");  // a folder in the way of the copy
    Storage::WriteAllText(SaveFile(), "!");
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().coins, 0);
    EXPECT_EQ(Storage::ReadAllText(names[1]), "!");
    EXPECT_EQ(SavedJson(), NewRecordJson);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find(names[1]), std::string::npos);

    // Every numbered name taken: the read fails and the file stays as it is.
    for (size_t i = 2; i < names.size(); ++i) Storage::WriteAllText(names[i], "older");
    // A different character from the first round, so the checks can tell the two contents apart
    // and would notice the older copy being overwritten.
    Storage::WriteAllText(SaveFile(), "?");
    // Replacing the file now would lose its content for good, so the read gives up and does not
    // start a new record.
    EXPECT_THROW(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>(), std::runtime_error);
    EXPECT_EQ(Storage::ReadAllText(SaveFile()), "?");
    EXPECT_EQ(Storage::ReadAllText(names[1]), "!");
    ASSERT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_NE(log.Texts(LogLevel::Warning)[1].find("no copy of it could be kept"),
              std::string::npos);

    // Deleting the save removes the copies the helper made and nothing else.
    EXPECT_TRUE(PlayerProgressHelper::DeleteSaveFile());
    // Starts at 1 because the first name is the test's own folder, which must survive along with
    // the file in it.
    for (size_t i = 1; i < names.size(); ++i) EXPECT_FALSE(Storage::Exists(names[i])) << i;
    EXPECT_EQ(Storage::ReadAllText(corrupt + "/inside"), "x");
}

TEST_F(PlayerProgressFileTest, BlankFileIsReplacedByANewRecordSilently) {
    // A file of no length and one of white space only. Neither holds anything worth keeping, so
    // there is no warning and no copy.
    for (const char* content : {"", " \r\n"}) {
        Storage::WriteAllText(SaveFile(), content);
        EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().coins, 0);
        EXPECT_EQ(SavedJson(), NewRecordJson);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(Storage::Exists(PlayerProgressHelper::CorruptCopyPath()));
}

TEST_F(PlayerProgressFileTest, WhiteSpaceInsideTheBase64IsIgnored) {
    PlayerProgress saved;
    saved.coins = 99;
    std::string text = Base64::Encode(saved.ToJson());
    // Breaks the text after two groups of four characters. Together with the newline at the end,
    // this covers white space both within and after the Base64.
    text.insert(8, "\r\n");
    Storage::WriteAllText(SaveFile(), text + "\n");
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().coins, 99);
}

TEST_F(PlayerProgressFileTest, TextThatIsNotARecordRaisesAndLeavesTheFileAlone) {
    struct Case {
        std::string json;
        std::string problem;  // part of the message
    };
    // All rows are valid Base64, so the failure comes from the JSON or from its members.
    // 3000000000 is above the 32-bit maximum of 2147483647, and -2147483649 is one below the
    // minimum. 1e999 is too large for a double and counts as text that does not parse. The \xFF
    // byte has become a replacement character before parsing, so the complaint is about the type
    // of Level.
    const Case cases[] = {
        {"not json", "not JSON"},
        {"{\"coins\":1", "not JSON"},
        {"{\"coins\":1} trailing", "not JSON"},
        {"[]", "not a JSON object"},
        {"42", "not a JSON object"},
        {"{\"coins\":\"many\"}", "coins: must be a 32-bit integer"},
        {"{\"Level\":1.5}", "Level: must be a 32-bit integer"},
        {"{\"Level\":3000000000}", "Level: must be a 32-bit integer"},
        {"{\"finishedTutorials\":-2147483649}", "finishedTutorials: must be a 32-bit integer"},
        {"{\"tutorialDone\":1}", "tutorialDone: must be true or false"},
        {"{\"musicOn\":null}", "musicOn: must be true or false"},
        {"{\"appQuitTime\":\"yesterday\"}", "appQuitTime: must be a number"},
        {"{\"Level\":\"\xFF\"}", "Level: must be a 32-bit integer"},  // U+FFFD after decoding
        {"{\"appQuitTime\":1e999}", "not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string content = Base64::Encode(c.json);
        Storage::WriteAllText(SaveFile(), content);
        try {
            PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
            // Reached only if the read returns. The failure is recorded and the loop goes on to
            // the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // The message must start with the path of the save file, followed by the fixed phrase.
            // The detail checked next may stand anywhere after that.
            EXPECT_EQ(message.rfind(SaveFile() + ": not a progress record: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
        EXPECT_EQ(Storage::ReadAllText(SaveFile()), content) << "byte-identical";
    }
}

TEST_F(PlayerProgressFileTest, MissingMembersKeepNewValuesAndUnknownOnesAreIgnored) {
    // One known member, and one unknown member with nested values that has to be skipped as a
    // whole.
    Storage::WriteAllText(SaveFile(), Base64::Encode("{\"coins\":7,\"future\":[1,{\"a\":2}]}"));
    PlayerProgress progress = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    EXPECT_EQ(progress.coins, 7);
    EXPECT_EQ(progress.Level, 0);
    // Starts as true in a new record, so this shows that an absent member keeps its default and
    // does not fall to false.
    EXPECT_TRUE(progress.musicOn);
    EXPECT_EQ(progress.appQuitTime, 0);
}

TEST_F(PlayerProgressFileTest, InterruptedSaveLeavesThePreviousRecordReadable) {
    PlayerProgress first;
    first.Level = 9;
    first.coins = 500;
    PlayerProgressHelper::SavePlayerProgress(first);

    // Throws once the temporary file has been written but before it takes the place of the save
    // file, as if the program had stopped in between.
    Storage::SetWriteHook([](Storage::WriteStage stage, const std::string&) {
        if (stage == Storage::WriteStage::TemporaryWritten) throw std::runtime_error("power cut");
    });
    PlayerProgress second;
    second.Level = 10;
    EXPECT_THROW(PlayerProgressHelper::SavePlayerProgress(second), std::runtime_error);
    // The hook applies to the whole process and would stop the later save too, so it is removed
    // first.
    Storage::SetWriteHook({});

    PlayerProgress read = PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    ExpectSameSavedMembers(read, first);

    // Saving again works, so whatever the interrupted attempt left behind does not get in the way.
    PlayerProgressHelper::SavePlayerProgress(second);
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().Level, 10);
}

TEST_F(PlayerProgressFileTest, NullRecordIsNotSaved) {
    // A null pointer is accepted and writes nothing, not even a new record. The cast gives the
    // bare nullptr the record's type.
    PlayerProgressHelper::SavePlayerProgress(static_cast<const PlayerProgress*>(nullptr));
    EXPECT_FALSE(Storage::Exists(SaveFile()));
}

TEST(PlayerProgressTest, CoinRules) {
    struct Case {
        int start;
        enum { Spend, Add } operation;
        int amount;
        int expected;
    };
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // Each row is start, operation, amount, result. Spending stops at 0, so 3 less 5 gives 0, and
    // a negative amount adds: 3 less -2 gives 5. Adding has no such floor, so 3 plus -10 gives -7.
    // Results outside the int range stick at its ends: 0 less Min would be 2147483648 and becomes
    // Max.
    const Case cases[] = {
        {3, Case::Spend, 5, 0},   {3, Case::Spend, -2, 5},   {3, Case::Spend, 3, 0},
        {3, Case::Add, -10, -7},  {3, Case::Add, 4, 7},      {-7, Case::Spend, 1, 0},
        {Max, Case::Add, 1, Max}, {Min, Case::Add, -1, Min}, {0, Case::Spend, Min, Max},
    };
    for (const auto& c : cases) {
        PlayerProgress progress;
        progress.coins = c.start;
        if (c.operation == Case::Spend) {
            progress.SpendCoins(c.amount);
        } else {
            progress.AddCoins(c.amount);
        }
        EXPECT_EQ(progress.coins, c.expected)
            << c.start << (c.operation == Case::Spend ? " spend " : " add ") << c.amount;
    }
}

TEST(PlayerProgressTest, GuiLevelsCountFromOne) {
    PlayerProgress progress;
    EXPECT_EQ(progress.GUILevel(), 1);
    EXPECT_EQ(progress.NextGUILevel(), 2);
    progress.Level = std::numeric_limits<int32_t>::max();
    // One more than the largest 32-bit level, so the result needs a wider type. In 32 bits the sum
    // would overflow.
    EXPECT_EQ(progress.GUILevel(), 2147483648LL);
}

TEST(PlayerProgressTest, FillDataRejectsTimesOutsideTheCalendar) {
    // NaN compares false with everything, so it needs a check that does not depend on a plain
    // less-than. 1e13 minutes are about 19 million years.
    for (double minutes : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e13}) {
        PlayerProgress progress;
        progress.appQuitTime = minutes;
        EXPECT_THROW(progress.FillData(), std::runtime_error) << minutes;
    }
    PlayerProgress progress;
    // One and a half minutes after the start of the calendar, hence 00:01:30.
    progress.appQuitTime = 1.5;
    progress.FillData();
    EXPECT_EQ(PlayerProgress::FormatDateTime(progress.appQuitDateTime), "0001-01-01 00:01:30");
}

TEST(PlayerProgressTest, NonFiniteQuitTimeIsSavedAsAReadableRecord) {
    PlayerProgress progress;
    // JSON has no way to write NaN. The saved text must still be parsable, and the value comes
    // back as 0.
    progress.appQuitTime = std::nan("");
    EXPECT_EQ(PlayerProgress::FromJson(progress.ToJson()).appQuitTime, 0);
}

TEST(EncryptorTest, EmptyTextStaysEmpty) {
    EXPECT_EQ(Encryptor::EncryptBase64(""), "");
    EXPECT_EQ(Encryptor::DecryptBase64(""), "");
}

TEST(EncryptorTest, TextRoundTripsAsStandardBase64) {
    EXPECT_EQ(Encryptor::EncryptBase64("foobar"), "Zm9vYmFy");
    // Holds UTF-8 characters of two, three and four bytes. All are valid, so none may be altered
    // on the way.
    const std::string text = "Grüße ✓ \xF0\x9D\x84\x9E {\"coins\":3}";
    EXPECT_EQ(Encryptor::EncryptBase64(text), Base64::Encode(text));
    EXPECT_EQ(Encryptor::DecryptBase64(Encryptor::EncryptBase64(text)), text);
}

TEST(EncryptorTest, TextThatIsNotBase64DecryptsToEmptyText) {
    // "!" is outside the alphabet, "Zg=" lacks a padding sign, "YmF" is a group of three without
    // padding, and the last one carries on after its padding. Each gives empty text and no
    // exception.
    for (const char* text : {"!", "Zg=", "Zm9v YmF", "Zg==Zg=="}) {
        EXPECT_EQ(Encryptor::DecryptBase64(text), "") << text;
    }
}

TEST(EncryptorTest, InvalidUtf8BecomesReplacementCharacters) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // A sequence that starts correctly but is cut short gets one mark, so E2 82 before "z" becomes
    // a single one and the "z" stays. Bytes that cannot belong to any valid sequence get one mark
    // each: C0 AF gives two, and F4 90 80 80 gives four.
    const Case cases[] = {
        {"\xFF", R},
        {"a\x80z", "a" + R + "z"},            // lone continuation byte
        {"a\xC3", "a" + R},                   // cut short at the end
        {"\xE2\x82z", R + "z"},               // one mark for the cut-short group
        {"\xC0\xAF", R + R},                  // overlong form
        {"\xE0\x80\x80", R + R + R},          //
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80\xC3\xA9", "\xF0\x9F\x98\x80\xC3\xA9"},  // valid text is kept
    };
    for (const auto& c : cases) {
        // Both directions repair the text. Decrypting does so after the Base64 is decoded, and
        // encrypting does so before it is encoded, so stored text is valid UTF-8 either way.
        EXPECT_EQ(Encryptor::DecryptBase64(Base64::Encode(c.bytes)), c.text) << c.text;
        EXPECT_EQ(Encryptor::EncryptBase64(c.bytes), Base64::Encode(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace upshot
