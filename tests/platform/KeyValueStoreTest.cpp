/*
 * Checks a key-value store that keeps integers and texts in a JSON file and is reached mostly
 * through one process-wide instance. The usual pattern is to write through the instance, call
 * ResetInstance to drop what is in memory, and read again through a new Instance, which proves
 * that the value went through the file. Further tests damage the file beforehand or make Storage
 * fail through its hook and fault settings, then check what stays in memory, what stays on disk
 * and how many warnings were logged. Those settings outlive the call that made them, so a test
 * clears them before it needs normal file access again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ScopedDataFolder.h"
#include "platform/Storage.h"

namespace upshot {
namespace {

using test::ScopedDataFolder;

// Each test gets its own data folder and its own log capture, so neither stored keys nor warning
// counts carry over from one test to the next.
class KeyValueStoreTest : public ::testing::Test {
protected:
    std::string StoreFile() const { return data.File(KeyValueStore::FileName); }

    ScopedDataFolder data;
    LogCapture log;
};

TEST_F(KeyValueStoreTest, StartsEmptyWithoutAFile) {
    KeyValueStore& store = KeyValueStore::Instance();
    EXPECT_FALSE(store.HasKey("Tutorial"));
    // The second argument is the fallback and comes back unchanged for a missing key. It is not
    // stored, as the check for the file below shows.
    EXPECT_EQ(store.GetInt("Tutorial", 7), 7);
    EXPECT_EQ(store.GetString("name", "none"), "none");
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(Storage::Exists(StoreFile())) << "reading alone writes nothing";
}

TEST_F(KeyValueStoreTest, TutorialKeySurvivesANewRun) {
    KeyValueStore::Instance().SetInt("Tutorial", 1);
    // A scene restart keeps the same process-wide store.
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));

    KeyValueStore::ResetInstance();  // what a new run of the app sees
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_EQ(KeyValueStore::Instance().GetInt("Tutorial"), 1);
    // Comparing the parsed JSON instead of the raw text pins the content, one object with a plain
    // integer, and leaves the formatting free.
    EXPECT_EQ(nlohmann::json::parse(Storage::ReadAllText(StoreFile())),
              nlohmann::json({{"Tutorial", 1}}));
}

TEST_F(KeyValueStoreTest, ValuesKeepTheirTypeAcrossRuns) {
    KeyValueStore& store = KeyValueStore::Instance();
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int cannot
    // be written as one negated int literal.
    store.SetInt("min", -2147483647 - 1);
    store.SetInt("max", 2147483647);
    store.SetString("name", "Grüße \"quoted\"\n");
    store.SetString("looksLikeNumber", "12");
    store.SetInt("replaced", 1);
    // Setting a key again replaces its type as well as its value, so after the reset the key must
    // read as a text.
    store.SetString("replaced", "now text");

    KeyValueStore::ResetInstance();
    // The instance is fetched again after the reset. A reference taken earlier belongs to the
    // instance that was dropped.
    KeyValueStore& again = KeyValueStore::Instance();
    EXPECT_EQ(again.GetInt("min"), -2147483647 - 1);
    EXPECT_EQ(again.GetInt("max"), 2147483647);
    EXPECT_EQ(again.GetString("name"), "Grüße \"quoted\"\n");
    EXPECT_EQ(again.GetString("looksLikeNumber"), "12");
    EXPECT_EQ(again.GetInt("looksLikeNumber", -1), -1) << "a text is not an integer";
    EXPECT_EQ(again.GetString("max", "default"), "default") << "an integer is not a text";
    EXPECT_EQ(again.GetString("replaced"), "now text");
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAllPersist) {
    KeyValueStore& store = KeyValueStore::Instance();
    store.SetInt("Tutorial", 1);
    store.SetInt("other", 2);
    store.SetString("third", "3");
    store.DeleteKey("other");
    // Deleting a key that does not exist must leave the other keys as they are.
    store.DeleteKey("never there");
    KeyValueStore::ResetInstance();
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("other"));

    KeyValueStore::Instance().DeleteAll();
    // Checked once before the reset and once after it, because the wipe has to clear both the
    // values in memory and the file.
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    KeyValueStore::ResetInstance();
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("third"));
}

TEST_F(KeyValueStoreTest, BlankFileIsAnEmptyStoreWithoutWarning) {
    // Neither content is valid JSON, so a plain parse would fail. The store has to treat a blank
    // file as having no keys, without the warning that a damaged file gets.
    for (const char* content : {"", "  \n\t\r\n"}) {
        Storage::WriteAllText(StoreFile(), content);
        KeyValueStore::ResetInstance();
        EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    KeyValueStore::Instance().SetInt("Tutorial", 1);
    KeyValueStore::ResetInstance();
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
}

TEST_F(KeyValueStoreTest, CorruptFileReadsEmptyKeepsACopyAndIsReplacedOnWrite) {
    // Each content must lead to the same result, whether the text does not parse, is not an object
    // or holds a value that is neither integer nor text. One bad value is enough to have the whole
    // file set aside.
    const char* corruptFiles[] = {
        "{\"Tutorial\": 1",          // cut short
        "Tutorial=1",                // not JSON
        "[1, 2]",                    // not an object
        "{\"Tutorial\": [1]}",       // a value of no stored type
        "{\"Tutorial\": true}",      //
        "{\"Tutorial\": 1.5}",       //
        "{\"Tutorial\": \"\xFF\"}",  // not UTF-8
    };
    for (const char* content : corruptFiles) {
        SCOPED_TRACE(content);
        log.Clear();
        // Removes the copy left by the previous round, so that the copy read below can only come
        // from this round's content.
        Storage::Delete(data.File(std::string(KeyValueStore::FileName) + ".corrupt"));
        Storage::WriteAllText(StoreFile(), content);
        // The file has to be in place before the reset, since the next Instance call reads it and
        // does not look at it again for this check.
        KeyValueStore::ResetInstance();

        KeyValueStore& store = KeyValueStore::Instance();
        EXPECT_FALSE(store.HasKey("Tutorial"));
        // An ASSERT, because the next line takes element 0 of the warnings and must not run when
        // there are none.
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_NE(log.Texts(LogLevel::Warning)[0].find(StoreFile()), std::string::npos);
        EXPECT_EQ(Storage::ReadAllText(store.CorruptCopyPath()), content);

        // With the damaged content kept in the copy, the store may write over the file. The count
        // of 1 below shows that the next load found nothing to warn about.
        store.SetInt("Tutorial", 1);
        KeyValueStore::ResetInstance();
        EXPECT_EQ(KeyValueStore::Instance().GetInt("Tutorial"), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "the replaced file reads cleanly";
    }
}

TEST_F(KeyValueStoreTest, DeleteAllAlsoForgetsTheCorruptCopy) {
    Storage::WriteAllText(StoreFile(), "garbage");
    KeyValueStore::ResetInstance();
    KeyValueStore& store = KeyValueStore::Instance();
    // The copy is made while the store loads, before any key is read or written.
    ASSERT_TRUE(Storage::Exists(store.CorruptCopyPath()));
    store.DeleteAll();
    EXPECT_FALSE(Storage::Exists(store.CorruptCopyPath()));
}

TEST_F(KeyValueStoreTest, WhenTheCopyCannotBeMadeAtItsNameItGoesToTheNextFreeOne) {
    // A folder with something in it where the copy should go makes that write fail; an
    // earlier copy at the first numbered name is not replaced either.
    Storage::WriteAllText(data.File("prefs.json.corrupt/inside"), "not the store's");
    Storage::WriteAllText(data.File("prefs.json.corrupt.1"), "an earlier copy");
    Storage::WriteAllText(StoreFile(), "garbage");
    KeyValueStore& store = KeyValueStore::Instance();
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    // The name .corrupt is taken by the folder and .corrupt.1 by the earlier copy, so the content
    // must land in .corrupt.2. The warning has to name that path, as it tells the user where the
    // old content went.
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("kept in " + data.File("prefs.json.corrupt.2")),
              std::string::npos)
        << log.Texts(LogLevel::Warning)[0];
    EXPECT_EQ(Storage::ReadAllText(data.File("prefs.json.corrupt.2")), "garbage");
    EXPECT_EQ(Storage::ReadAllText(data.File("prefs.json.corrupt.1")), "an earlier copy");

    store.SetInt("Tutorial", 1);  // the content is safe: the file may be replaced
    KeyValueStore::ResetInstance();
    EXPECT_EQ(KeyValueStore::Instance().GetInt("Tutorial"), 1);

    // A wipe removes the copies the store made, and leaves what it did not make.
    EXPECT_TRUE(KeyValueStore::Instance().DeleteAll());
    // The wipe goes by the numbered names: .corrupt.1 is removed too, although the test wrote it.
    // The folder at the unnumbered name and the file in it stay.
    EXPECT_FALSE(Storage::Exists(data.File("prefs.json.corrupt.1")));
    EXPECT_FALSE(Storage::Exists(data.File("prefs.json.corrupt.2")));
    EXPECT_EQ(Storage::ReadAllText(data.File("prefs.json.corrupt/inside")), "not the store's");
}

TEST_F(KeyValueStoreTest, WhenNoCopyCanBeMadeTheUnreadableFileIsNeverWrittenOver) {
    Storage::WriteAllText(data.File("prefs.json.corrupt/inside"), "x");
    // KeptCopyPaths lists the names a copy may take. The unnumbered one is already blocked by the
    // folder, so filling the others leaves no free name.
    for (const std::string& name : Storage::KeptCopyPaths(StoreFile() + ".corrupt"))
        if (name != StoreFile() + ".corrupt") Storage::WriteAllText(name, "an earlier copy");
    Storage::WriteAllText(StoreFile(), "garbage");
    KeyValueStore& store = KeyValueStore::Instance();
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("could not be kept"), std::string::npos)
        << log.Texts(LogLevel::Warning)[0];

    // Changes stay in memory and every save is refused with a warning.
    store.SetInt("Tutorial", 1);
    store.DeleteKey("Tutorial");
    store.SetString("name", "Ada");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.GetString("name"), "Ada");
    // One warning from loading plus one for each refused save: SetInt, DeleteKey, SetString and
    // the explicit Save make 1 + 4 = 5.
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_EQ(Storage::ReadAllText(StoreFile()), "garbage");
    // The earlier copies must not be sacrificed to make room for the new one.
    for (const std::string& name : Storage::KeptCopyPaths(StoreFile() + ".corrupt")) {
        if (name != StoreFile() + ".corrupt") {
            EXPECT_EQ(Storage::ReadAllText(name), "an earlier copy") << name;
        }
    }

    // A wipe is asked to drop everything, so it writes the empty store.
    EXPECT_TRUE(store.DeleteAll());
    KeyValueStore::ResetInstance();
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("name"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 5) << "the wiped file reads cleanly";
}

TEST_F(KeyValueStoreTest, FailedWriteWarnsAndKeepsTheValueInMemory) {
    // A file where the store's folder should be makes every write fail.
    Storage::WriteAllText(data.File("blocked"), "a file, not a folder");
    // Built directly with a path instead of through Instance, because the store must point into
    // the blocked folder.
    KeyValueStore store(data.File("blocked/prefs.json"));
    // A setter has no result to report the failure with. It must not throw, so the failure shows
    // as a warning, and a caller who needs to know can ask Save.
    EXPECT_NO_THROW(store.SetInt("Tutorial", 1));
    EXPECT_TRUE(store.HasKey("Tutorial"));
    EXPECT_EQ(store.GetInt("Tutorial"), 1);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("blocked"), std::string::npos);
    EXPECT_FALSE(store.Save());
}

TEST_F(KeyValueStoreTest, InterruptedWriteKeepsThePreviousFile) {
    KeyValueStore::Instance().SetInt("Tutorial", 1);
    // Throwing at this stage stops the write when the new content is in the temporary file but has
    // not yet replaced the real one.
    Storage::SetWriteHook([](Storage::WriteStage stage, const std::string&) {
        if (stage == Storage::WriteStage::TemporaryWritten) throw std::runtime_error("power cut");
    });
    EXPECT_FALSE(KeyValueStore::Instance().DeleteAll());
    // The hook must go before later writes, which would otherwise be interrupted as well.
    Storage::SetWriteHook({});
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);

    KeyValueStore::ResetInstance();
    // The key is back after the reset, so the failed wipe left the old file whole.
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
}

TEST_F(KeyValueStoreTest, InstanceFollowsThePersistentDataFolder) {
    KeyValueStore::Instance().SetInt("Tutorial", 1);
    {
        // While this folder is in scope it is the data folder, so Instance must switch to a store
        // without the key. When it goes out of scope the outer folder applies again, and its store
        // must still have the key.
        ScopedDataFolder other;
        EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    }
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
}

}  // namespace
}  // namespace upshot

namespace upshot {
namespace {

TEST_F(KeyValueStoreTest, AFileThatCannotBeReadIsNeverSavedOverAndTheGameWorksFromMemory) {
    Storage::WriteAllText(StoreFile(), "{\"Tutorial\": 1, \"ReducedMotion\": 1}");
    // Mode 000 under another user; root reads anything, so the refusal is simulated.
    Storage::SetFault([this](Storage::Operation op, const std::string& path) {
        return op == Storage::Operation::Read && path == StoreFile() ? EACCES : 0;
    });
    KeyValueStore& store = KeyValueStore::Instance();
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    // Unlike damaged content, content that cannot be read cannot be copied aside either, so saving
    // would destroy it. The store therefore has to refuse.
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("not saved over"), std::string::npos)
        << log.Texts(LogLevel::Warning)[0];
    store.SetInt("Tutorial", 1);
    EXPECT_EQ(store.GetInt("Tutorial"), 1) << "the change holds for this run";
    EXPECT_FALSE(store.Save());
    // Cleared first, or the test's own read of the file would be refused too.
    Storage::SetFault({});
    EXPECT_EQ(Storage::ReadAllText(StoreFile()), "{\"Tutorial\": 1, \"ReducedMotion\": 1}");
}

TEST_F(KeyValueStoreTest, TwoCopiesOfTheGameKeepEachOthersKeys) {
    KeyValueStore first(StoreFile());
    // Both stores are opened before either writes, so neither has seen the other's keys. If second
    // saved just what it holds in memory, its first SetInt would drop Tutorial. A save must
    // therefore keep keys that another store has put in the file.
    KeyValueStore second(StoreFile());
    first.SetInt("Tutorial", 1);
    second.SetInt("ColourBlindSymbols", 1);
    first.SetString("name", "Ada");
    second.DeleteKey("missing");
    KeyValueStore::ResetInstance();
    const KeyValueStore& read = KeyValueStore::Instance();
    EXPECT_EQ(read.GetInt("Tutorial"), 1);
    EXPECT_EQ(read.GetInt("ColourBlindSymbols"), 1);
    EXPECT_EQ(read.GetString("name"), "Ada");

    // A key one copy deletes goes, whatever the other copy still remembers of it.
    second.SetInt("ReducedMotion", 1);
    first.DeleteKey("Tutorial");
    KeyValueStore::ResetInstance();
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    // The save made by the deletion in first must also keep ReducedMotion, which second wrote just
    // before it.
    EXPECT_EQ(KeyValueStore::Instance().GetInt("ReducedMotion"), 1);
}

TEST_F(KeyValueStoreTest, ANumberBeyondThe32BitRangeIsHeldAtItsEndNotADiscardedStore) {
    struct Case {
        const char* stored;
        int read;
    };
    // 4294967296 is 2 to the power 32, and cutting it to 32 bits would give 0 instead of the upper
    // end. 18446744073709551615 is the largest unsigned 64-bit value: it does not fit a signed
    // 64-bit integer and would turn into -1 if cast.
    const Case cases[] = {{"4294967296", 2147483647},
                          {"-9000000000", -2147483648},
                          {"18446744073709551615", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        log.Clear();
        Storage::WriteAllText(StoreFile(),
                              std::string("{\"Tutorial\": 1, \"Count\": ") + c.stored + "}");
        KeyValueStore::ResetInstance();
        const KeyValueStore& store = KeyValueStore::Instance();
        EXPECT_EQ(store.GetInt("Count"), c.read);
        EXPECT_EQ(store.GetInt("Tutorial"), 1) << "the rest of the store was discarded";
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("Count"), std::string::npos);
        // A number out of range is warned about by key but does not count as damage, so no copy is
        // set aside.
        EXPECT_FALSE(Storage::Exists(StoreFile() + ".corrupt"));
    }
}

TEST_F(KeyValueStoreTest, SavingResumesOnceTheDiskHasRoomAgain) {
    KeyValueStore& store = KeyValueStore::Instance();
    Storage::SetFault([](Storage::Operation op, const std::string&) {
        return op == Storage::Operation::Write ? ENOSPC : 0;
    });
    store.SetInt("Tutorial", 1);
    EXPECT_EQ(Storage::SaveProblem(), "storage full");
    // The retry runs while writes still fail, so it reports false and the change must stay marked
    // as unsaved.
    EXPECT_FALSE(store.SaveIfUnsaved());
    Storage::SetFault({});
    // The same call now writes the pending value without a new SetInt. Success also clears the
    // problem text, which is shared through Storage and not held by the store.
    EXPECT_TRUE(store.SaveIfUnsaved());
    EXPECT_EQ(Storage::SaveProblem(), "");
    KeyValueStore::ResetInstance();
    EXPECT_EQ(KeyValueStore::Instance().GetInt("Tutorial"), 1);
}

}  // namespace
}  // namespace upshot
