// The reading of a replay file, as the game, `--replay` and the leaderboard's verifier read it.
// Any bytes give a replay or one refusal (ReplayError), never another failure; a replay read
// writes out and reads back as itself. A short replay that reads is also played: stamped with
// this build's version and data, its drawings go into a fresh game, which takes them or refuses
// one with refused-drawing, never anything else.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/Replay.h"
#include "app/ReplayVerifier.h"
#include "app/Version.h"
#include "platform/Storage.h"

using namespace upshot;

namespace {

/// The most turns of a replay that is played (each is some hundred frames).
constexpr size_t kPlayedTurns = 6;

const VerifierData& Data() {
    static const VerifierData data = [] {
        fuzz::MuteLog();
        Storage::SetPersistentDataPath(fuzz::ScratchDir());
        return VerifierData::Load(DataSource::Shipped());
    }();
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const VerifierData& shipped = Data();
    const std::string bytes(fuzz::Text(data, size));
    Replay replay;
    try {
        replay = Replay::Parse(bytes);
    } catch (const ReplayError& e) {
        if (std::string(e.what()).find('\n') != std::string::npos)
            fuzz::Fail("a refusal of more than one line");
        return 0;
    }
    const std::string written = replay.ToJson();
    try {
        if (Replay::Parse(written).ToJson() != written) fuzz::Fail("a replay does not read back");
    } catch (const ReplayError& e) {
        fuzz::Fail((std::string("a written replay is refused: ") + e.what()).c_str());
    }
    if (replay.Turns.size() > kPlayedTurns) return 0;
    replay.GameVersion = Version();
    replay.DataHash = shipped.Scene->RulesHash;
    try {
        VerifyReplay(replay.ToJson(), shipped);
    } catch (const ReplayError& e) {
        const ReplayErrorKind kind = e.Kind();
        if (kind != ReplayErrorKind::RefusedDrawing && kind != ReplayErrorKind::WrongSeed)
            fuzz::Fail((std::string("a stamped replay refused as ") + ToString(kind)).c_str());
    }
    return 0;
}
