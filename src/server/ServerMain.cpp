/// upshot-server: the page and its daily leaderboard from one address. Every submitted run is
/// replayed by a worker process with the game's own rules before it is ranked.

#include "server/GameRules.h"
#include "server/ServerProgram.h"

int main(int argc, char** argv) {
    using namespace upshot::server;
    return RunServerProgram(argc, argv, {MakeGameReplayVerifier, GameDailySeed});
}
