// upshot-server over the scripted verifier: the load, kill and two-process runs of the server
// (tests/server/server_load_test.sh, bench/ServerLoad.py) drive this binary with scripted replays.
#include "server/ScriptedVerifier.h"
#include "server/ServerProgram.h"

int main(int argc, char** argv) {
    using namespace upshot;
    return server::RunServerProgram(
        argc, argv,
        {[](const std::string&) { return std::make_unique<test::ScriptedVerifier>(); },
         test::ScriptedDailySeed});
}
