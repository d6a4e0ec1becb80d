// The `upshot` program: the command line with the SDL window backend.

#include <iostream>

#include "app/CommandLine.h"
#include "platform/sdl/SdlApp.h"

int main(int argc, char** argv) {
    // Standard input through the C++ library's own file buffer: a read that fails (a closed
    // standard input) then shows as a failed stream instead of the end of a script.
    std::ios::sync_with_stdio(false);
    const upshot::WindowBackend backend{
        upshot::sdl::DisplayAvailable,
        [](upshot::Engine& engine, const std::string& assetsDir, upshot::Mixer* mixer) {
            upshot::sdl::WindowOptions options;
            options.fontDir = assetsDir + "/fonts";
            options.mixer = mixer;
            return upshot::sdl::RunWindowed(engine, options);
        },
        [](upshot::Engine& engine, const std::string& png, const std::string& assetsDir) {
            return upshot::sdl::RenderScreenshot(engine, png, assetsDir + "/fonts");
        }};
    return upshot::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                  std::cout, std::cerr, backend);
}
