/*
 * Runs the command line in-process to record replays, and keeps the costly results for later
 * callers.
 */
#include "support/RecordedReplays.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.h"
#include "platform/KeyValueStore.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace upshot::test {

std::string RecordedReplay(const std::vector<std::string>& args, const std::string& file) {
    TempDir save;
    // The caller's arguments follow the fixed ones, so the run is headless and saves in the
    // temporary folder.
    std::vector<std::string> all = {"--headless", "--save-dir", save.Path()};
    all.insert(all.end(), args.begin(), args.end());
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(all, in, out, err, {}), 0) << err.str();
    // The run's store belongs to the folder removed here; the next run opens its own.
    KeyValueStore::ResetInstance();
    // Read before `save` is destroyed; a replay that was not written gives an empty string.
    return ReadText(save.Path() + "/replays/" + file);
}

const std::string& DailyReplay() {
    // Recorded on the first call only; later callers share this text, even if that run failed.
    static const std::string text =
        RecordedReplay({"--daily", "2026-12-25", "--autoplay", "40"}, "daily-2026-12-25.json");
    return text;
}

const VerifierData& ShippedVerifierData() {
    static const VerifierData data = VerifierData::Load(DataSource::Shipped());
    return data;
}

}  // namespace upshot::test
