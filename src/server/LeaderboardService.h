#pragma once
/// What the server does with a submitted run, apart from HTTP: have it played, check that it is
/// the daily board of today or yesterday (UTC) on that day's seed, and record it. The answers are
/// plain values the HTTP layer writes as JSON.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/ApiRefusal.h"
#include "server/ReplayVerdict.h"
#include "server/RunStore.h"
#include "server/SubmissionReader.h"

namespace upshot::server {

/// A run the server took (201 when it became the player's best, else 200).
struct AcceptedRun {
    int status = 201;
    RecordOutcome outcome = RecordOutcome::Stored;
    std::string date;
    int64_t score = 0;  ///< what the server found this replay scores
    int turns = 0;
    int64_t runId = 0;  ///< the stored run (or the earlier copy of this very replay)
    int64_t bestRunId = 0;
    int64_t bestScore = 0;
    int64_t rank = 0;  ///< the rank of the player's best run of the day
    int64_t players = 0;
};

class LeaderboardService {
public:
    /// Plays a replay; nothing when no worker is free (the client should retry later).
    using Verify = std::function<std::optional<ReplayVerdict>(std::string_view)>;
    /// The seed of the daily board of a date "YYYY-MM-DD".
    using DailySeed = std::function<uint64_t(const std::string&)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    LeaderboardService(RunStore& store, Verify verify, DailySeed dailySeed, Clock clock);

    /// Verifies and records `submission`; a refusal changes nothing.
    std::variant<AcceptedRun, ApiRefusal> Submit(const Submission& submission);

    RunStore& Store() { return _store; }

private:
    RunStore& _store;
    Verify _verify;
    DailySeed _dailySeed;
    Clock _clock;
};

}  // namespace upshot::server
