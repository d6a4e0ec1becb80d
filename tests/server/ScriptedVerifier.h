#pragma once
// A stand-in for the game's replay verifier: a "replay" is a few lines of text naming the game
// and the verdict, or a behaviour (crash, hang, eat memory) the worker pool must survive.
//
//   upshot-test-replay
//   mode=daily date=2026-12-25 seed=123 score=40 turns=30 nonce=7 do=ok
//
// `do` is ok, malformed, version, refuse, mismatch, seed, throw, crash, hang, hog, or wait (until
// the file named by `until=` exists, then ok); `nonce` makes replays of the same game differ, as
// two real games of a day do.

#include <cstdint>
#include <string>

#include "server/ReplayVerifier.h"

namespace upshot::test {

struct ScriptedReplay {
    std::string mode = "daily";
    std::string date = "2026-12-25";
    uint64_t seed = 0;  ///< 0: the scripted daily seed of `date`
    int64_t score = 40;
    int turns = 30;
    int64_t nonce = 0;
    std::string action = "ok";
    std::string until;  ///< the file a "wait" replay waits for

    std::string Bytes() const;
};

/// The daily seed the scripted replays and the tests agree on.
uint64_t ScriptedDailySeed(const std::string& date);

class ScriptedVerifier final : public server::IReplayVerifier {
public:
    server::ReplayVerdict Verify(std::string_view bytes) override;
};

}  // namespace upshot::test
