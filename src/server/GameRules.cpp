/*
 * Connects the server to the game's own replay and calendar code. The verifier loads the designer
 * data once, when it is made, then replays each file against it and reports a ReplayVerdict, with
 * the game's error kinds translated to the server's faults. GameDailySeed supplies the seed that a
 * daily verdict is compared with.
 */
#include "server/GameRules.h"

#include <stdexcept>

#include "app/ReplayVerifier.h"
#include "game/GameMode.h"

namespace upshot::server {

namespace {
/// The game's own replay verifier over designer data loaded once per worker.
class GameReplayVerifier final : public IReplayVerifier {
public:
    explicit GameReplayVerifier(const std::string& assetsFolder) : _data(Load(assetsFolder)) {}

    // Only a ReplayError becomes a refusal here; an exception of another type passes on to the
    // caller.
    ReplayVerdict Verify(std::string_view bytes) override {
        VerifiedReplay replayed;
        try {
            replayed = VerifyReplay(std::string(bytes), _data);
        } catch (const ReplayError& error) {
            return ReplayVerdict::Refused(FaultOf(error.Kind()), error.what());
        }
        // The file was played but its recorded result differs. The detail gives both, as in
        // "recorded 900 points in 12 turns, replayed 850 in 12".
        if (!replayed.Matches) {
            return ReplayVerdict::Refused(
                ReplayFault::ResultMismatch,
                "recorded " + std::to_string(replayed.Recorded.Score) + " points in " +
                    std::to_string(replayed.Recorded.Turns) + " turns, replayed " +
                    std::to_string(replayed.Result.Score) + " in " +
                    std::to_string(replayed.Result.Turns));
        }
        ReplayVerdict verdict;
        verdict.mode = replayed.Mode.Name();
        // A mode other than daily leaves the date empty, so a reader of the verdict has to test
        // the mode first.
        verdict.date = replayed.Mode.IsDaily() ? replayed.Mode.Date.ToString() : "";
        verdict.seed = replayed.Mode.Seed;
        verdict.score = replayed.Result.Score;
        verdict.turns = replayed.Result.Turns;
        return verdict;
    }

private:
    // Static because it runs in the constructor's initializer list, before `_data` exists. A load
    // failure of any standard exception type leaves as one runtime_error.
    static VerifierData Load(const std::string& assetsFolder) {
        DataSource source;
        source.shippedDir = assetsFolder;
        try {
            return VerifierData::Load(source);
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("the designer data cannot be loaded: ") +
                                     error.what());
        }
    }

    // Another format, game or data set all become OtherVersion, since the player's remedy is the
    // same: update the game. With no default label, a compiler can warn about a kind not listed;
    // such a kind would count as Malformed.
    static ReplayFault FaultOf(ReplayErrorKind kind) {
        switch (kind) {
            case ReplayErrorKind::OtherFormat:
            case ReplayErrorKind::OtherGame:
            case ReplayErrorKind::OtherData:
                return ReplayFault::OtherVersion;
            case ReplayErrorKind::RefusedDrawing:
                return ReplayFault::RefusedDrawing;
            case ReplayErrorKind::WrongSeed:
                return ReplayFault::WrongSeed;
            case ReplayErrorKind::Malformed:
            case ReplayErrorKind::TooLarge:
                break;
        }
        return ReplayFault::Malformed;
    }

    VerifierData _data;
};
}  // namespace

std::unique_ptr<IReplayVerifier> MakeGameReplayVerifier(const std::string& assetsFolder) {
    return std::make_unique<GameReplayVerifier>(assetsFolder);
}

uint64_t GameDailySeed(const std::string& date) {
    const auto parsed = CalendarDate::Parse(date);
    // The server only asks for dates it checked; an unreadable one matches no replay's seed.
    return parsed ? DailySeed(*parsed) : ~uint64_t{0};
}

}  // namespace upshot::server
