// The rules the page applies to each stored entry of its save folder before restoring it: one
// table of the entries a browser's storage can hold, good and bad.

#include <gtest/gtest.h>

#include <string>

#include "platform/StoredEntryCheck.h"

namespace upshot {
namespace {

// These tests pass JSON descriptions of stored entries to StoredEntryCheck::Check with /save as
// the folder and compare the verdicts. Two builders write well-formed descriptions for a key and a
// mode, and cases they cannot express are spelled out as raw JSON. A table-driven test then looks
// at the path, kind and mode of each accepted entry, or at the reason given for a refused one. A
// second test fixes the exact JSON text of one verdict of each sort.
std::string File(const std::string& key, int mode = 0100644) {
    return R"({"key":")" + key + R"(","record":true,"mode":)" + std::to_string(mode) +
           R"(,"timestamp":1766620800000,"contents":"bytes","size":12})";
}

// Octal 040755 goes into the JSON as decimal 16877, since std::to_string knows no octal. The key
// is pasted in unescaped, so a key that needs a JSON escape has to be written out by hand in the
// table.
std::string Folder(const std::string& key, int mode = 040755) {
    return R"({"key":")" + key + R"(","record":true,"mode":)" + std::to_string(mode) +
           R"(,"timestamp":1766620800000,"contents":"none","size":0})";
}

struct EntryCase {
    const char* name;
    std::string description;
    bool ok;
    std::string path;  ///< where an accepted entry is restored
    bool folder = false;
};

TEST(StoredEntryCheckTest, EachEntryIsJudgedOnItsOwn) {
    // Paths are judged after dots are resolved: /save/replays/../qvpp becomes /save/qvpp and
    // passes, while /save/../assets/scenes/panels.json leaves the folder. Mode 01100644 is 295332,
    // whose low 16 bits are 33188, an ordinary file's mode, so cutting it to 16 bits before the
    // check would let it through.
    const EntryCase cases[] = {
        {"a save", File("/save/prefs.json"), true, "/save/prefs.json"},
        {"a save in a folder whose entry is missing", File("/save/a/b/c.json"), true,
         "/save/a/b/c.json"},
        {"the save folder itself", Folder("/save"), true, "/save", true},
        {"a folder inside", Folder("/save/replays/"), true, "/save/replays", true},
        {"a doubled slash and a dot", File("/save//./stats.json"), true, "/save/stats.json"},
        {"a climb that stays inside", File("/save/replays/../qvpp"), true, "/save/qvpp"},
        {"an executable, set-user file", File("/save/qvpp", 0104777), true, "/save/qvpp"},
        {"a climb out of the folder", File("/save/../assets/scenes/panels.json"), false, ""},
        {"a climb above the root", File("/save/../../etc/evil"), false, ""},
        {"a key outside", File("/etc/evil"), false, ""},
        {"a neighbour sharing the prefix", File("/saved/prefs.json"), false, ""},
        {"a relative key", File("save/prefs.json"), false, ""},
        {"an empty key", File(""), false, ""},
        {"a file mode on the folder itself", File("/save"), false, ""},
        {"a symbolic link", File("/save/prefs.json", 0120777), false, ""},
        {"a FIFO", File("/save/prefs.json", 010644), false, ""},
        {"a device", File("/save/prefs.json", 020644), false, ""},
        {"a mode of no kind", File("/save/prefs.json", 0644), false, ""},
        {"a mode beyond 16 bits", File("/save/prefs.json", 01100644), false, ""},
        {"a negative mode", File("/save/prefs.json", -1), false, ""},
        {"a null record", R"({"key":"/save/prefs.json","record":false})", false, ""},
        {"a mode that is a text",
         R"({"key":"/save/prefs.json","record":true,"mode":"33188","contents":"bytes","size":1})",
         false, ""},
        {"a key that is not a text",
         R"({"key":null,"record":true,"mode":33188,"contents":"bytes","size":1})", false, ""},
        {"a file without contents",
         R"({"key":"/save/qvpp","record":true,"mode":33188,"contents":"none","size":0})", false,
         ""},
        {"contents that are not bytes",
         R"({"key":"/save/qvpp","record":true,"mode":33188,"contents":"other","size":3})", false,
         ""},
        {"a file too big",
         R"({"key":"/save/qvpp","record":true,"mode":33188,"contents":"bytes","size":1e12})", false,
         ""},
        {"a key holding a NUL",
         R"({"key":"/save/a\u0000b","record":true,"mode":33188,"contents":"bytes","size":1})",
         false, ""},
        {"no description at all", "not json", false, ""},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredEntryCheck::Verdict v = StoredEntryCheck::Check("/save", c.description);
        // The reason is printed on a mismatch, which shows why a good entry was refused.
        EXPECT_EQ(v.Ok, c.ok) << v.Reason;
        if (c.ok) {
            EXPECT_EQ(v.Path, c.path);
            EXPECT_EQ(v.Folder, c.folder);
            // The verdict carries a fixed mode for each kind, not the stored one: the file stored
            // with 0104777 comes back as 0100644.
            EXPECT_EQ(v.Mode, c.folder ? 040755u : 0100644u);
        } else {
            EXPECT_FALSE(v.Reason.empty());
        }
    }
}

TEST(StoredEntryCheckTest, ThePageReadsTheVerdictAsJson) {
    // The comparison is of whole text, so key order and number format count: the keys come sorted,
    // and the timestamp given as an integer comes back with a trailing .0. Mode 33188 is 0100644
    // in decimal.
    EXPECT_EQ(StoredEntryCheck::Check("/save", File("/save/qvpp")).ToJson(),
              R"({"folder":false,"mode":33188,"ok":true,"path":"/save/qvpp",)"
              R"("timestamp":1766620800000.0})");
    EXPECT_EQ(StoredEntryCheck::Check("/save", File("/etc/evil")).ToJson(),
              R"({"ok":false,"reason":"its key is outside /save"})");
}

}  // namespace
}  // namespace upshot
