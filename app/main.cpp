// orbit-hop: the game. Bad input on the command line gets one error line and exit code 2.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/Version.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return app::runGame(app::parseCommandLine(args));
  } catch (const app::CommandLineError& e) {
    std::fprintf(stderr, "%s: %s\n", app::kProgramName, e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: fatal: %s\n", app::kProgramName, e.what());
    return 1;
  }
}
