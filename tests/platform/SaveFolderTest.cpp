// The save folder under attack: links, folders and FIFOs where saves go, a disk that fills up,
// and two processes writing at once. Every save either lands whole or is refused, and nothing
// outside the folder is ever written through it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ScopedDataFolder.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot {
namespace {

using test::ScopedDataFolder;
using test::TempDir;

// Uses lstat, which examines the link itself where stat would follow it. A missing path, or one
// that can't be examined, counts as no link.
bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

/// What stands where a save goes before it is written.
struct TargetState {
    const char* name;
    /// Prepares `target` in the save folder; `outside` is a file beyond it that holds "secret".
    std::function<void(const std::string& target, const std::string& outside)> make;
    bool refused;  ///< the write must be refused (otherwise it must land in a plain file)
};

// Each state is set up anew for each operation by calling `make`. An ASSERT inside one of these
// lambdas leaves only the lambda, not the test. The FIFO has no reader, so a plain blocking open
// for writing would hang instead of failing.
const std::vector<TargetState>& TargetStates() {
    static const std::vector<TargetState> states = {
        {"nothing yet", [](const std::string&, const std::string&) {}, false},
        {"a link to a file outside",
         [](const std::string& t, const std::string& o) {
             ASSERT_EQ(::symlink(o.c_str(), t.c_str()), 0);
         },
         true},
        {"a link that points nowhere",
         [](const std::string& t, const std::string& o) {
             // The link's destination does not exist, so a write that followed it would create a
             // ".new" file outside. The test looks for that file afterwards.
             ASSERT_EQ(::symlink((o + ".new").c_str(), t.c_str()), 0);
         },
         true},
        {"a link at the name older builds used for the temporary file",
         [](const std::string& t, const std::string& o) {
             // Here the target itself is free and only the name beside it is taken, so the save
             // must land without writing through the planted link.
             ASSERT_EQ(::symlink(o.c_str(), Storage::TemporaryPathFor(t).c_str()), 0);
         },
         false},
        {"a folder",
         [](const std::string& t, const std::string&) { std::filesystem::create_directory(t); },
         true},
        {"a FIFO",
         [](const std::string& t, const std::string&) { ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0); },
         true},
    };
    return states;
}

struct Operation {
    const char* name;
    std::function<void(const std::string& target)> run;
    std::string written;  ///< what the target holds after it, when it landed
};

// The save folder and `elsewhere` are separate temporary folders, so a write that escapes through
// a link can be seen. googletest builds a new fixture for each test, so folders, faults and claims
// do not carry over.
class SaveFolderTest : public ::testing::Test {
protected:
    ScopedDataFolder data;
    TempDir elsewhere;
    LogCapture log;
};

TEST_F(SaveFolderTest, SavesNeverGoThroughALinkAFolderOrAFifo) {
    const std::vector<Operation> operations = {
        {"a whole-file save", [](const std::string& t) { Storage::WriteAllText(t, "saved"); },
         "saved"},
        {"an appended line", [](const std::string& t) { Storage::AppendLine(t, "line"); },
         "line\n"},
        {"a rotation onto it",
         [](const std::string& t) {
             // The source of the rotation is a plain file next to the target, so a refusal can
             // only come from what stands at the target.
             Storage::WriteAllText(t + ".current", "rotated");
             Storage::RotateFile(t + ".current", t);
         },
         "rotated"},
    };
    int n = 0;
    for (const Operation& operation : operations) {
        for (const TargetState& state : TargetStates()) {
            SCOPED_TRACE(std::string(operation.name) + " over " + state.name);
            // The counter gives each pair of operation and state its own files: three operations
            // over six states make save1 to save18, and no pair meets the remains of another.
            const std::string target = data.File("save" + std::to_string(++n));
            const std::string outside =
                Storage::Join(elsewhere.Path(), "outside" + std::to_string(n));
            Storage::WriteAllText(outside, "secret");
            state.make(target, outside);

            bool threw = false;
            try {
                operation.run(target);
            } catch (const StorageError& e) {
                threw = true;
                EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
                EXPECT_EQ(Storage::SaveProblem(), "a save file is not a plain file");
            }
            EXPECT_EQ(threw, state.refused);
            EXPECT_EQ(Storage::ReadAllText(outside), "secret") << "written through to outside";
            EXPECT_FALSE(Storage::Exists(outside + ".new"));
            if (!state.refused) {
                EXPECT_FALSE(IsLink(target));
                EXPECT_EQ(Storage::ReadAllText(target), operation.written);
                // An earlier refused pair left a problem behind, so this also checks that a save
                // that lands clears it.
                EXPECT_EQ(Storage::SaveProblem(), "");
            }
        }
    }
    // No temporary file of any save is left in the folder (the links planted at the old fixed
    // name stay where they were put).
    for (const std::string& name : Storage::ListFiles(data.Path())) {
        // Planted links end in exactly ".tmp", while a name such as "stats.json.tmpAb12Cd" has a
        // suffix after it and would be reported. The length check comes first because size() - 4
        // would wrap around for shorter names.
        const bool planted = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
        EXPECT_FALSE(Storage::IsTemporaryName(name) && !planted) << name;
    }
}

TEST_F(SaveFolderTest, AFullDiskKeepsTheLastSaveWholeAndSaysSoUntilSpaceReturns) {
    const std::string file = data.File("stats.json");
    const std::string lines = data.File("analytics.jsonl");
    Storage::WriteAllText(file, "the last good save");
    Storage::AppendLine(lines, "first");
    // The hook returns an errno value to make an operation fail, or 0 to let it proceed. Only
    // writes fail here, so opening, renaming and removing still work, as on a disk that is merely
    // full.
    Storage::SetFault([](Storage::Operation op, const std::string&) {
        return op == Storage::Operation::Write ? ENOSPC : 0;
    });
    EXPECT_THROW(Storage::WriteAllText(file, "a longer save that does not fit"), StorageError);
    EXPECT_EQ(Storage::SaveProblem(), "storage full");
    EXPECT_THROW(Storage::AppendLine(lines, "a line cut in half by the full disk"), StorageError);
    EXPECT_EQ(Storage::ReadAllText(file), "the last good save");
    EXPECT_EQ(Storage::ReadAllText(lines), "first\n") << "a half line was left behind";
    // The failed whole-file save must also remove its temporary file, or it would appear in this
    // list.
    EXPECT_EQ(Storage::ListFiles(data.Path()),
              (std::vector<std::string>{"analytics.jsonl", "stats.json"}));

    Storage::SetFault({});
    Storage::AppendLine(lines, "second");
    EXPECT_EQ(Storage::SaveProblem(), "") << "saving works again";
    EXPECT_EQ(Storage::ReadAllText(lines), "first\nsecond\n");
}

TEST_F(SaveFolderTest, ALineACrashCutShortIsEndedBeforeTheNextOne) {
    const std::string lines = data.File("analytics.jsonl");
    // The file ends without a newline, as after a crash in the middle of an append. The next
    // append must end that line first; otherwise the new record would be glued to the broken one
    // and both would be lost.
    Storage::WriteAllText(lines, "{\"whole\":1}\n{\"cut");
    Storage::AppendLine(lines, "{\"next\":2}");
    EXPECT_EQ(Storage::ReadAllText(lines), "{\"whole\":1}\n{\"cut\n{\"next\":2}\n");
}

TEST_F(SaveFolderTest, ClaimingTheFolderClearsTheTemporariesOfInterruptedSaves) {
    // Names ending in ".tmp", or in ".tmp" plus six characters, are to be cleared. The others must
    // survive: "notes.tmp.txt" only contains the mark, and "TOOLONG" has seven characters.
    for (const char* name : {"stats.json.tmpAb12Cd", "prefs.json.tmp", "qvpp.tmpZZZZZZ",
                             "notes.tmp.txt", "qvpp", "stats.json.tmpTOOLONG"})
        Storage::WriteAllText(data.File(name), "x");
    // A link under a temporary name must be removed as a link, whatever it points at.
    ASSERT_EQ(::symlink("/etc/hostname", data.File("replay.tmpQwErTy").c_str()), 0);
    ASSERT_TRUE(Storage::ClaimPersistentDataPath());
    EXPECT_FALSE(IsLink(data.File("replay.tmpQwErTy")));
    // The ".lock" entry comes from the claim itself; the test never writes it.
    EXPECT_EQ(
        Storage::ListFiles(data.Path()),
        (std::vector<std::string>{".lock", "notes.tmp.txt", "qvpp", "stats.json.tmpTOOLONG"}));
}

/// Runs `body` in a child process; returns its pid. The child exits 0 when `body` returns true.
pid_t RunChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    // _exit skips static destructors, exit handlers and stdio flushing, so the child neither
    // prints the parent's buffered output again nor tears down the fixture and its folders. An
    // exception leaving `body` would escape this line, so bodies that save must catch their own.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    return pid;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal number, as shells do: SIGKILL (9)
    // becomes 137, which can't be mistaken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SaveFolderTest, TwoProcessesSavingOneFileNeverMixOrLoseASave) {
    const std::string file = data.File("qvpp");
    // Each text repeats a single letter and both have the same length, so any mixture or cut
    // differs from both.
    const std::string a(4000, 'a'), b(4000, 'b');
    // Written before the children start, so even the first read finds a whole save.
    Storage::WriteAllText(file, a);
    auto writer = [&](const std::string& text) {
        return RunChild([&] {
            try {
                for (int i = 0; i < 300; ++i) Storage::WriteAllText(file, text);
            } catch (const std::exception&) {
                // An exception can't cross the process boundary, so a failed save is reported as
                // exit code 1.
                return false;
            }
            return true;
        });
    };
    const pid_t first = writer(a), second = writer(b);
    // Every read while they run sees one whole save.
    for (int i = 0; i < 300; ++i) {
        const std::string text = Storage::ReadAllText(file);
        ASSERT_TRUE(text == a || text == b) << "a mixed or cut file of " << text.size() << " bytes";
    }
    EXPECT_EQ(ExitCodeOf(first), 0) << "a save of the first writer failed";
    EXPECT_EQ(ExitCodeOf(second), 0) << "a save of the second writer failed";
    EXPECT_EQ(Storage::ListFiles(data.Path()), (std::vector<std::string>{"qvpp"}));
}

TEST_F(SaveFolderTest, ASecondCopySavesNothingUntilTheFirstLetsGoThenTakesOver) {
    // One pipe per direction: the child reports its claim through fromChild and waits for the go
    // signal on toChild.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t first = RunChild([&] {
        const bool claimed = Storage::ClaimPersistentDataPath();
        char c = claimed ? 'y' : 'n';
        // The report goes out before the blocking read that follows, which keeps the child alive
        // and holding the folder. Waiting first would leave both processes blocked on each other.
        if (::write(fromChild[1], &c, 1) != 1) return false;
        // Holds the folder until the test says go.
        return ::read(toChild[0], &c, 1) == 1 && claimed;
    });
    char answer = 0;
    // Blocks until the child has tried its claim, so the parent's attempt below is sure to come
    // second.
    ASSERT_EQ(::read(fromChild[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    EXPECT_FALSE(Storage::ClaimPersistentDataPath());
    EXPECT_EQ(Storage::SaveProblem(), "the game is open in another window");
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    // A try block is used in place of EXPECT_THROW because the error code matters too: EWOULDBLOCK
    // tells a folder held by another process from a disk error.
    try {
        Storage::WriteAllText(data.File("prefs.json"), "{}");
        ADD_FAILURE() << "the second copy wrote";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Code(), EWOULDBLOCK);
    }
    EXPECT_THROW(Storage::AppendLine(data.File("analytics.jsonl"), "{}"), StorageError);
    EXPECT_FALSE(Storage::Exists(data.File("prefs.json")));
    // Files beyond the save folder are not the lock's business.
    EXPECT_NO_THROW(Storage::WriteAllText(Storage::Join(elsewhere.Path(), "x"), "x"));

    const char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    // Waiting for the child to exit, not just sending the signal, makes sure its hold on the
    // folder has ended before the next save.
    EXPECT_EQ(ExitCodeOf(first), 0);
    // There is no second call to ClaimPersistentDataPath: the save itself must notice that the
    // folder is free and take it over.
    Storage::WriteAllText(data.File("prefs.json"), "{}");
    EXPECT_EQ(Storage::ReadAllText(data.File("prefs.json")), "{}");
    EXPECT_EQ(Storage::SaveProblem(), "");
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

TEST_F(SaveFolderTest, ARefusedFolderSavesNothingAndSaysWhy) {
    Storage::RefuseSaves("the game is open in another tab");
    EXPECT_THROW(Storage::WriteAllText(data.File("stats.json"), "{}"), StorageError);
    // Deleting changes the folder as well, so it is refused just like writing, even though no such
    // file was ever made here.
    EXPECT_THROW(Storage::Delete(data.File("qvpp")), StorageError);
    EXPECT_EQ(Storage::SaveProblem(), "the game is open in another tab");
    Storage::RefuseSaves("");
    // The refusal has been lifted by now, so the problem shown next can only come from this
    // report. The two are set and cleared separately.
    Storage::ReportWriteBackProblem("storage full");
    EXPECT_EQ(Storage::SaveProblem(), "storage full");
    Storage::ReportWriteBackProblem("");
    EXPECT_NO_THROW(Storage::WriteAllText(data.File("stats.json"), "{}"));
    EXPECT_EQ(Storage::SaveProblem(), "");
}

}  // namespace
}  // namespace upshot
