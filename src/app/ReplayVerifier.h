#pragma once
/// The replay verifier: replays a submitted replay file with the game's own rules and says what
/// the game gave, for a leaderboard that trusts no number a client sends. Headless only (no
/// SDL, GL or audio): it links with the game's libraries (upshot_app) and nothing else.
///
/// Contract:
/// - Input: the file's bytes as received (at most Replay::kMaxBytes are read; more is refused)
///   and designer data loaded once with VerifierData::Load (shared, never changed by a call;
///   a DataError from Load lists the data's faults).
/// - Output: a VerifiedReplay, or a ReplayError whose Kind() is the category and whose what()
///   is one line for a log or an answer: malformed, too-large, other-format, other-game,
///   other-data, refused-drawing, wrong-seed. Any other exception is a fault of the verifier
///   (report it as a server error, not as the player's).
/// - It never trusts the file's result: `Result` is what the replayed game gave; `Recorded` is
///   the file's claim, `Matches` compares them.
/// - Calls are serialised inside (the engine has process-wide state): call it from a worker
///   thread, one replay at a time per process. A replay of N turns plays about N x 80 frames of
///   the headless engine: the 30 turns of a daily board take about a second of one core
///   (bench/ReplayBench.cpp). The result is the same at every step rate (`hz`); fewer steps a
///   second are faster, but only 30 to 144 are tested. Nothing is written in the player's or the
///   server's folders: the game's saves go to a private folder (in /dev/shm where there is one)
///   that is removed afterwards.

#include <memory>
#include <string>

#include "app/Replay.h"
#include "app/SceneData.h"

namespace upshot {

/// The designer data replays are verified on: where it came from and what was loaded.
struct VerifierData {
    DataSource Source;
    std::shared_ptr<SceneData> Scene;
    /// Loads and checks the data once; throws DataError with every fault.
    static VerifierData Load(const DataSource& source);
};

struct VerifiedReplay {
    GameMode Mode;          ///< free play or the daily board of Mode.Date, with Mode.Seed
    ReplayResult Result;    ///< what the rules gave for the drawings
    ReplayResult Recorded;  ///< what the file says it gave
    bool Matches = false;   ///< Result == Recorded
    int TurnsReplayed = 0;  ///< drawings replayed (the board's, earlier games' included)
};

/// Replays `bytes` on `data`; throws ReplayError as described above. `gameVersion` is the
/// version the replay must have been recorded by (this build's, Version(), by default).
VerifiedReplay VerifyReplay(const std::string& bytes, const VerifierData& data);
/// `hz` is the step rate of the replay (the result is the same at every rate).
VerifiedReplay VerifyReplay(const std::string& bytes, const VerifierData& data,
                            const std::string& gameVersion, int hz = 60);

}  // namespace upshot
