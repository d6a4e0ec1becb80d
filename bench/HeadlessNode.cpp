// The headless game under node, built by the browser build's compiler with the page's flags: the
// same command line as `upshot --headless`, for timing the game's step as the page runs it
// (bench/WebStepBench.sh). There is no window: a windowed run is refused as without a display.

#include <iostream>

#include "app/CommandLine.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const upshot::WindowBackend backend{
        [] { return false; }, [](upshot::Engine&, const std::string&, upshot::Mixer*) { return 1; },
        [](upshot::Engine&, const std::string&, const std::string&) { return false; }};
    return upshot::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                  std::cout, std::cerr, backend);
}
