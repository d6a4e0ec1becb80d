#pragma once
// Replay files as the command line's headless runs record them, and the verifier's view of the
// shipped data, for the tests of replays and of their viewer.

#include <string>
#include <vector>

#include "app/ReplayVerifier.h"

namespace upshot::test {

/// The replay file `file` (below the save folder's replays/) that `upshot --headless ARGS` keeps
/// in a fresh save folder.
std::string RecordedReplay(const std::vector<std::string>& args, const std::string& file);

/// The daily board of 2026-12-25 played by the built-in player to its end (40 turns at most);
/// recorded once.
const std::string& DailyReplay();

/// The shipped data as the verifier reads it; loaded once.
const VerifierData& ShippedVerifierData();

}  // namespace upshot::test
