/*
 * Checks how saved text is kept on disk: the choice of the default folder, reading, replacing,
 * deleting and listing files, the errors raised on failure, and what remains when a write is cut
 * short. A global environment points the persistent data path at a throwaway folder before the
 * tests run and removes it afterwards. The file tests each work in a temporary folder of their own
 * and clear the shared write hook when they end. Through that hook a test throws at a chosen stage
 * of a write, then reads the same path to see which content survived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot {
namespace {

using test::TempDir;

/// Keeps the whole test program's saved data out of the user's home folder: any test that
/// reaches the persistent data folder without choosing one gets a throwaway folder. The folder
/// is only named here and made by the first write, so a test program that crashes before
/// writing leaves nothing behind.
class PersistentDataEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The TempDir lives only until the end of this statement. Its path serves as the base for
        // a new name, and the suffix keeps the two folders distinct.
        _path = TempDir().Path() + "-data";
        Storage::SetPersistentDataPath(_path);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing, and a folder that was never
        // made is not an error.
        std::filesystem::remove_all(_path, ec);
    }

private:
    std::string _path;
};

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so it must not be deleted here; the variable itself is never
// read.
[[maybe_unused]] ::testing::Environment* const persistentDataEnvironment =
    ::testing::AddGlobalTestEnvironment(new PersistentDataEnvironment);

struct DefaultPathCase {
    // Null stands for a variable that is not set, as distinct from one set to an empty string.
    const char* xdgDataHome;
    const char* home;
    std::string expected;
};

TEST(StorageTest, DefaultPersistentDataPathFollowsXdgRules) {
    // An XDG folder counts only if it is an absolute path; unset, empty and relative values fall
    // back to the home folder. With no usable home either, the result is a relative folder name. A
    // trailing slash is not doubled: "/data/xdg/" gives "/data/xdg/upshot".
    const DefaultPathCase cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg/upshot"},
        {"/data/xdg/", "/home/ann", "/data/xdg/upshot"},
        {nullptr, "/home/ann", "/home/ann/.local/share/upshot"},
        {"", "/home/ann", "/home/ann/.local/share/upshot"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/upshot"},
        {nullptr, "/home/ann/", "/home/ann/.local/share/upshot"},
        {nullptr, nullptr, "upshot-data"},
        {nullptr, "", "upshot-data"},
    };
    for (const auto& c : cases) {
        // The message swaps null for "(unset)", because streaming a null C string is undefined
        // behaviour.
        EXPECT_EQ(Storage::DefaultPersistentDataPath(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " / "
            << (c.home ? c.home : "(unset)");
    }
}

TEST(StorageTest, PersistentDataPathIsTheFolderSet) {
    // The path is shared by the whole program, so it is saved here and put back at the end.
    // Without that, later tests would write to the folder named below.
    const std::string before = Storage::PersistentDataPath();
    Storage::SetPersistentDataPath("/tmp/somewhere-else");
    EXPECT_TRUE(Storage::HasPersistentDataPath());
    EXPECT_EQ(Storage::PersistentDataPath(), "/tmp/somewhere-else");
    Storage::SetPersistentDataPath(before);
}

class StorageFileTest : public ::testing::Test {
protected:
    // The hook is static and would carry over into later tests. Clearing it here also covers a
    // test that ends early on a failed assertion.
    void TearDown() override { Storage::SetWriteHook({}); }
    TempDir folder;
    std::string File(const std::string& name) const { return Storage::Join(folder.Path(), name); }
};

TEST_F(StorageFileTest, WriteThenReadGivesTheExactBytes) {
    const std::string path = File("data.txt");
    // The length of 22 is needed because the literal contains a zero byte: without it the string
    // would stop after "second", at 17 characters. The line ending and the two-byte UTF-8
    // character show that nothing is translated on the way.
    const std::string text = std::string("first line\nsecond\0line", 22) + "\r\n\xC3\xA9";
    Storage::WriteAllText(path, text);
    EXPECT_TRUE(Storage::Exists(path));
    EXPECT_EQ(Storage::ReadAllText(path), text);

    // A shorter replacement leaves nothing of the longer text behind.
    Storage::WriteAllText(path, "x");
    EXPECT_EQ(Storage::ReadAllText(path), "x");
    Storage::WriteAllText(path, "");
    EXPECT_EQ(Storage::ReadAllText(path), "");
    EXPECT_FALSE(Storage::Exists(Storage::TemporaryPathFor(path)));
}

TEST_F(StorageFileTest, WriteCreatesMissingFolders) {
    const std::string path = File("a/b/c/save");
    Storage::WriteAllText(path, "deep");
    EXPECT_EQ(Storage::ReadAllText(path), "deep");
}

TEST_F(StorageFileTest, DeleteAndExists) {
    const std::string path = File("gone");
    EXPECT_FALSE(Storage::Exists(path));
    // Deleting a file that is not there is reported by the return value, not by an exception.
    EXPECT_FALSE(Storage::Delete(path));
    Storage::WriteAllText(path, "1");
    EXPECT_TRUE(Storage::Delete(path));
    EXPECT_FALSE(Storage::Exists(path));
    EXPECT_FALSE(Storage::Exists(folder.Path())) << "a folder is not a file";
}

TEST_F(StorageFileTest, ListFilesGivesSortedFileNamesOnly) {
    for (const char* name : {"b.json", "a.json", "B.json", "notes"}) {
        Storage::WriteAllText(File(name), "x");
    }
    // The folder carries a file-like name and has a file inside. Neither may appear in the list,
    // so folders are skipped and not searched.
    std::filesystem::create_directory(File("folder.json"));
    Storage::WriteAllText(File("folder.json/inner.json"), "x");
    // The order is by character code, so the capital B (66) comes before the small a (97).
    EXPECT_EQ(Storage::ListFiles(folder.Path()),
              (std::vector<std::string>{"B.json", "a.json", "b.json", "notes"}));
    EXPECT_TRUE(Storage::ListFiles(File("missing")).empty());
}

TEST_F(StorageFileTest, FailuresNameThePath) {
    std::filesystem::create_directory(File("dir"));
    Storage::WriteAllText(File("plain"), "file, not folder");
    const std::string missing = File("missing");
    const std::string dir = File("dir");
    // The parent of this path is a plain file, so no folder can be made there and the write has to
    // fail.
    const std::string underFile = File("plain/child");

    // Runs the action and returns its error text. Filesystem errors from the standard library are
    // caught too, as they derive from runtime_error. The fallback text contains none of the paths
    // searched for, so an action that does not throw fails its check.
    auto messageOf = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    };
    EXPECT_NE(messageOf([&] { Storage::ReadAllText(missing); }).find(missing), std::string::npos);
    EXPECT_NE(messageOf([&] { Storage::ReadAllText(dir); }).find(dir), std::string::npos);
    // Only "plain" is looked for, since the message may name either the child or the parent that
    // blocks it.
    EXPECT_NE(messageOf([&] { Storage::WriteAllText(underFile, "x"); }).find("plain"),
              std::string::npos);
    EXPECT_NE(messageOf([&] { Storage::WriteAllText(dir, "x"); }).find(dir), std::string::npos);
    EXPECT_NE(messageOf([&] { Storage::Delete(dir); }).find(dir), std::string::npos);
    // The failed write over a folder left neither a file nor its temporary behind.
    EXPECT_FALSE(Storage::Exists(Storage::TemporaryPathFor(dir)));
}

TEST_F(StorageFileTest, WriteInterruptedBeforeTheRenameKeepsTheOldContent) {
    const std::string path = File("record");
    Storage::WriteAllText(path, "old content, longer than the new");
    // The hook throws once the temporary file is written but before it replaces the target, so the
    // old content must still be whole.
    Storage::SetWriteHook([](Storage::WriteStage stage, const std::string&) {
        if (stage == Storage::WriteStage::TemporaryWritten) throw std::runtime_error("power cut");
    });
    EXPECT_THROW(Storage::WriteAllText(path, "new"), std::runtime_error);
    EXPECT_EQ(Storage::ReadAllText(path), "old content, longer than the new");

    // The next write is not disturbed by the temporary file the interruption left behind.
    Storage::SetWriteHook({});
    // The retry has to cope with the leftover temporary file and, once it succeeds, leave none
    // behind.
    Storage::WriteAllText(path, "new");
    EXPECT_EQ(Storage::ReadAllText(path), "new");
    EXPECT_FALSE(Storage::Exists(Storage::TemporaryPathFor(path)));
}

TEST_F(StorageFileTest, WriteInterruptedAfterTheRenameHasTheNewContent) {
    const std::string path = File("record");
    Storage::WriteAllText(path, "old");
    // Here the exception comes after the new file is in place. The caller sees a failed write
    // although the new content is already stored, so an exception does not prove that the old
    // content was kept.
    Storage::SetWriteHook([](Storage::WriteStage stage, const std::string&) {
        if (stage == Storage::WriteStage::Renamed) throw std::runtime_error("power cut");
    });
    EXPECT_THROW(Storage::WriteAllText(path, "new"), std::runtime_error);
    EXPECT_EQ(Storage::ReadAllText(path), "new");
}

}  // namespace
}  // namespace upshot
