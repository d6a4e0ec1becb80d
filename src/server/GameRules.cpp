#include "server/GameRules.h"

#include "game/GameMode.h"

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

uint64_t GameDailySeed(const std::string& date) {
    const auto parsed = CalendarDate::Parse(date);
    // The server only asks for dates it checked; an unreadable one matches no replay's seed.
    return parsed ? DailySeed(*parsed) : ~uint64_t{0};
}

}  // namespace upshot::server
