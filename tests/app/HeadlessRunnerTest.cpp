// The built-in player's run: it plays the turns asked for, through the tutorial, without errors,
// and clears rows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "platform/KeyValueStore.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

// Runs the whole command line in-process on string streams, then judges the run by its exit code,
// its log, its one-line JSON report and the flag it left in the save folder.
TEST(HeadlessRunnerTest, AutoplayPlaysThirtyTurnsThroughTheTutorialAndClearsRows) {
    TempDir save;  // a first start: the tutorial runs
    std::istringstream in;
    std::ostringstream out, err;
    const int code = RunCommandLine(
        {"--headless", "--seed", "2024", "--autoplay", "30", "--save-dir", save.Path()}, in, out,
        err, {});
    ASSERT_EQ(code, 0) << err.str();
    EXPECT_EQ(err.str().find("[error]"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("[warning]"), std::string::npos) << err.str();

    const std::string text = out.str();
    // Needed before the newline check: on empty text find gives npos and size() - 1 wraps to the
    // same value, so that check would pass.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const auto report = nlohmann::json::parse(text);
    EXPECT_EQ(report["seed"], 2024);
    EXPECT_EQ(report["turns"], 30);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_GT(report["rowsCleared"].get<int>(), 0);
    EXPECT_GE(report["combos"].get<int>(), 1) << "the tutorial ends with a triple";
    EXPECT_GE(report["missionsCompleted"].get<int>(), 0);
    EXPECT_GE(report["losses"].get<int>(), 0);
    EXPECT_GT(report["frames"].get<int>(), 30);
    EXPECT_GT(report["meanCpuMicrosPerFrame"].get<double>(), 0.0);
    EXPECT_FALSE(report.contains("failure"));

    // The tutorial was completed, so its flag is in the save folder.
    Storage::SetPersistentDataPath(save.Path());
    // Dropped so that the lookup uses a store created after the path was set, not one the run left
    // in memory.
    KeyValueStore::ResetInstance();
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
    // Dropped again so that a later test in this process does not inherit this folder's store.
    KeyValueStore::ResetInstance();
}

// Plays the same date at two step rates and compares what is left of the reports as text.
TEST(HeadlessRunnerTest, ADailyBoardEndsAfterItsTurnsAndRepeatsAtAnyStepRate) {
    std::string reports[2];
    const char* rates[2] = {"60", "144"};
    for (int i = 0; i < 2; ++i) {
        // A new folder for each run, so the second cannot start from what the first saved.
        TempDir save;
        std::istringstream in;
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine({"--headless", "--daily", "2026-12-25", "--autoplay", "100",
                                  "--hz", rates[i], "--save-dir", save.Path()},
                                 in, out, err, {}),
                  0)
            << err.str();
        auto report = nlohmann::json::parse(out.str());
        EXPECT_EQ(report["seed"], 1302768831u) << "the date's seed";
        EXPECT_LE(report["turns"].get<int>(), 30) << "a daily game has 30 turns at most";
        // 100 turns are asked for, so the autoplay limit is not what ends the run: it stops at
        // turn 30, or sooner with one loss.
        EXPECT_TRUE(report["turns"] == 30 || report["losses"] == 1);
        // The frame count varies with the step rate and the CPU time with the machine, so both go
        // before the comparison.
        report.erase("frames");
        report.erase("meanCpuMicrosPerFrame");
        // The parsed object keeps its keys sorted, so equal reports dump to equal strings.
        reports[i] = report.dump();
    }
    EXPECT_EQ(reports[0], reports[1]);
}

}  // namespace
}  // namespace upshot::test
