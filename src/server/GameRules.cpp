#include "server/GameRules.h"

namespace upshot::server {

namespace {
/// Stands in until the game's replay reader is linked in: refuses every file, so nothing is
/// ranked unverified.
class UnavailableVerifier final : public IReplayVerifier {
public:
    ReplayVerdict Verify(std::string_view) override {
        return ReplayVerdict::Refused(ReplayFault::Malformed,
                                      "this server cannot read replays yet");
    }
};
}  // namespace

std::unique_ptr<IReplayVerifier> MakeGameReplayVerifier(const std::string&) {
    return std::make_unique<UnavailableVerifier>();
}

uint64_t GameDailySeed(const std::string&) {
    return 0;
}

}  // namespace upshot::server
