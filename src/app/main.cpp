// The `upshot` program: the command line with the SDL window backend.

#include <iostream>

#include "app/CommandLine.h"
#include "platform/sdl/SdlApp.h"

int main(int argc, char** argv) {
    const upshot::WindowBackend backend{
        upshot::sdl::DisplayAvailable,
        [](upshot::Engine& engine) { return upshot::sdl::RunWindowed(engine, {}); },
        [](upshot::Engine& engine, const std::string& png) {
            return upshot::sdl::RenderScreenshot(engine, png);
        }};
    return upshot::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                  std::cout, std::cerr, backend);
}
