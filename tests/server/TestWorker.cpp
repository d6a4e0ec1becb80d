// A verification worker with the scripted verifier, run by the tests' worker pools.
#include "server/ScriptedVerifier.h"
#include "server/VerifyWorker.h"

int main() {
    upshot::server::VerifyWorker::LimitProcess(size_t{256} << 20);
    upshot::test::ScriptedVerifier verifier;
    return upshot::server::VerifyWorker::Serve(verifier, 0, 1);
}
