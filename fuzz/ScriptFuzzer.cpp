// The script runner on any script, against a freshly built game with seed 1 and an empty save
// folder. The first byte of an input picks the game (odd: `--set TutorialMode=Never`, even: the
// shipped data, so the tutorial runs); the rest is the script. A script must run or stop with
// a ScriptError, never crash, leak or throw anything else. The session steps at most
// kFrameCap frames per input, so `frames`, `wait` and `settle` cannot run for long: a script
// that asks for more stops with a ScriptError (exit code 1) at the cap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "app/GameSession.h"
#include "app/ScriptRunner.h"
#include "platform/Analytics.h"

using namespace upshot;

namespace {

// About two turns of the game; a turn with a clear takes some 150 frames.
constexpr uint64_t kFrameCap = 600;

class NoAnalytics final : public AnalyticsSink {
public:
    void GameStart() override {}
    void GameFinish(float) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MuteLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;  // no game picked; keep it out of the corpus
    const std::string saveDir = fuzz::ScratchDir();
    fuzz::EmptyFolder(saveDir);

    GameSessionOptions options;
    options.saveDir = saveDir;
    options.seed = 1;
    options.analytics = std::make_unique<NoAnalytics>();
    if (data[0] & 1) options.data.settingsOverrides = {{"TutorialMode", "Never"}};
    GameSession session(std::move(options));
    session.Start();
    session.LimitFrames(kFrameCap);

    std::istringstream script{std::string(fuzz::Text(data + 1, size - 1))};
    std::ostringstream dumps;
    ScriptRunner runner(session, dumps);
    try {
        runner.Run(script);
    } catch (const ScriptError& e) {
        if (e.ExitCode() != 1 && e.ExitCode() != 2) fuzz::Fail(e.what());
    }
    return 0;
}
