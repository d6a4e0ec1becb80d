// The analytics reports as JSON lines in the persistent data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Analytics.h"
#include "platform/Log.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

// Drives the static Analytics reports through a JsonLinesAnalytics sink writing into a temporary
// folder, then checks what reached the disk and the log. The sink and the file limit are static
// state shared by the tests, so each test installs its own sink and takes it out with
// SetSink(nullptr) before it checks. Files are read back line by line and each line is parsed by
// itself, so a torn line throws and fails the test, while a file that cannot be opened reads as no
// lines.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(AnalyticsTest, ReportsAreAppendedOneJsonObjectPerLine) {
    TempDir dir;
    const std::string path = dir.Path() + "/analytics.jsonl";
    Analytics::SetSink(std::make_unique<JsonLinesAnalytics>(path));
    Analytics::ReportGameStart();
    Analytics::ReportGameFinish(1.0f);
    Analytics::ReportGameFinish(2.0f);
    Analytics::SetSink(nullptr);
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "game_start");
    // Asked with contains() because operator[] on a non-const JSON object would insert a null
    // "score".
    EXPECT_FALSE(lines[0].contains("score"));
    EXPECT_EQ(lines[1]["event"], "game_finish");
    EXPECT_DOUBLE_EQ(lines[1]["score"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(lines[2]["score"].get<double>(), 2.0);
    for (auto& l : lines) EXPECT_TRUE(l["timeMs"].is_number_integer());
}

TEST(AnalyticsTest, AFailedWriteIsAWarningAndNeverStopsTheGame) {
    TempDir dir;
    // A folder where the file should be: the append fails.
    std::filesystem::create_directories(dir.Path() + "/analytics.jsonl");
    LogCapture log;
    Analytics::SetSink(std::make_unique<JsonLinesAnalytics>(dir.Path() + "/analytics.jsonl"));
    EXPECT_NO_THROW(Analytics::ReportGameStart());
    Analytics::SetSink(nullptr);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("analytics"), std::string::npos);
}

TEST(AnalyticsTest, TheFileRotatesAtItsLimitKeepingOneOlderFileOfWholeLines) {
    TempDir dir;
    const std::string path = dir.Path() + "/analytics.jsonl";
    // The limit outlives this test, so the old value is put back below.
    const uint64_t before = Analytics::FileLimit();
    Analytics::SetFileLimit(1024);
    Analytics::SetSink(std::make_unique<JsonLinesAnalytics>(path));
    // Even at some 40 bytes a line, 100 reports exceed the 2048 bytes two files may hold, so an
    // older file has to be dropped on the way.
    for (int i = 0; i < 100; ++i) Analytics::ReportGameFinish(float(i));
    Analytics::SetSink(nullptr);
    Analytics::SetFileLimit(before);
    EXPECT_LE(std::filesystem::file_size(path), 1024u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 1024u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2)
        << "one older file only";
    // The newest report is the last line, and the older file ends where the current one starts.
    const auto current = ReadLines(path), older = ReadLines(path + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_DOUBLE_EQ(current.back()["score"].get<double>(), 99.0);
    // Scores count up by one, so a line lost or doubled at the rotation shows here: an older file
    // ending in 89 needs a current one starting with 90.
    EXPECT_DOUBLE_EQ(older.back()["score"].get<double>() + 1,
                     current.front()["score"].get<double>());
}

TEST(AnalyticsTest, AFifoOrALinkInPlaceOfTheLogIsLeftAloneWithoutBlocking) {
    TempDir dir;
    const std::string path = dir.Path() + "/analytics.jsonl";
    const std::string elsewhere = dir.Path() + "/elsewhere.txt";
    std::ofstream(elsewhere) << "keep\n";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        // Does nothing in the first round; in the second it clears the FIFO, without which the
        // link could not be created.
        std::filesystem::remove(path);
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(elsewhere, path);
        LogCapture log;
        Analytics::SetSink(std::make_unique<JsonLinesAnalytics>(path));
        Analytics::ReportGameStart();  // would block for ever on the FIFO
        Analytics::SetSink(nullptr);
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("not a regular file"), std::string::npos);
    }
    // A report that followed the link would have added its line to this file.
    EXPECT_EQ(ReadText(elsewhere), "keep\n");
}

}  // namespace
}  // namespace upshot::test
