/*
 * Decides whether a submitted run enters the leaderboard. Submit has the replay played through
 * `_verify`, checks the verdict's mode, date and seed, and only then records the run and reads
 * back its standing. Each failed check returns a refusal before the store is touched. The clock
 * and the seed function are passed in, so the date rules depend on nothing global.
 */
#include "server/LeaderboardService.h"

#include "server/UtcDate.h"

namespace upshot::server {

LeaderboardService::LeaderboardService(RunStore& store, Verify verify, DailySeed dailySeed,
                                       Clock clock)
    : _store(store),
      _verify(std::move(verify)),
      _dailySeed(std::move(dailySeed)),
      _clock(std::move(clock)) {}

std::variant<AcceptedRun, ApiRefusal> LeaderboardService::Submit(const Submission& submission) {
    const auto verdict = _verify(submission.replay);
    if (!verdict) {
        return ApiRefusal{503, "busy", "the server is busy playing other games; try again soon"};
    }
    const std::string detail = verdict->detail;
    // Faults come before the other fields, because a refused verdict describes no finished game.
    // Each fault has its own status and code for clients to switch on.
    switch (verdict->fault) {
        case ReplayFault::None:
            break;
        case ReplayFault::Malformed:
            return ApiRefusal{400, "malformed", "not a replay file: " + detail};
        case ReplayFault::OtherVersion:
            return ApiRefusal{
                409, "update-the-game",
                "this replay is from another version of the game; update the game: " + detail};
        case ReplayFault::RefusedDrawing:
            return ApiRefusal{422, "refused-replay", "the game refuses this replay: " + detail};
        case ReplayFault::ResultMismatch:
            return ApiRefusal{422, "result-mismatch",
                              "the result in the replay is not what its game gives: " + detail};
        case ReplayFault::WrongSeed:
            return ApiRefusal{422, "wrong-seed", "the replay's seed is not the daily board's"};
        case ReplayFault::Unplayable:
            return ApiRefusal{422, "unplayable", "the replay could not be played: " + detail};
    }
    // Tested before the date: a game of another mode has an empty date and would otherwise be
    // refused as "wrong-date".
    if (verdict->mode != "daily") {
        return ApiRefusal{422, "not-daily", "only games of the daily board are ranked"};
    }
    const std::string today = UtcDateOf(_clock());
    const std::string yesterday = PreviousUtcDate(today).value_or("");
    // Yesterday is taken so that a game begun before midnight UTC can still be sent after it; five
    // minutes past midnight, the day before still counts.
    if (verdict->date != today && verdict->date != yesterday) {
        return ApiRefusal{422, "wrong-date",
                          "only the daily boards of today and yesterday (UTC) are taken"};
    }
    // A replay can be consistent in itself on some other seed. This ties it to the seed that
    // everyone has for that date.
    if (verdict->seed != _dailySeed(verdict->date)) {
        return ApiRefusal{422, "wrong-seed", "the replay's seed is not the daily board's"};
    }

    NewRun run;
    run.date = verdict->date;
    run.player = submission.player;
    run.name = submission.name;
    // Score and turns come from the verdict, so what is ranked is what the server's own replay
    // gave.
    run.score = verdict->score;
    run.turns = verdict->turns;
    run.seed = verdict->seed;
    run.replay = submission.replay;
    run.submittedAt =
        std::chrono::duration_cast<std::chrono::seconds>(_clock().time_since_epoch()).count();
    const RecordResult recorded = _store.Record(run);
    // The runs table is unique by day and replay hash, so the same bytes from a second player
    // cannot become a second run.
    if (recorded.outcome == RecordOutcome::OtherPlayer) {
        return ApiRefusal{422, "copied-replay",
                          "this very game was already sent by another player"};
    }
    AcceptedRun accepted;
    accepted.status = recorded.outcome == RecordOutcome::Stored ? 201 : 200;
    accepted.outcome = recorded.outcome;
    accepted.date = run.date;
    accepted.score = run.score;
    accepted.turns = run.turns;
    accepted.runId = recorded.runId;
    accepted.bestRunId = recorded.bestRunId;
    accepted.bestScore = recorded.bestScore;
    // A best run id of 0 means there is none to rank, so rank 0 is sent without asking; the same 0
    // stands in when the store finds no rank. Rank and player count are read after Record, so they
    // take this run into account.
    accepted.rank =
        recorded.bestRunId ? _store.RankOf(run.date, recorded.bestRunId).value_or(0) : 0;
    accepted.players = _store.Players(run.date);
    return accepted;
}

}  // namespace upshot::server
