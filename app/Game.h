#pragma once
// One run of the game program as the command line asks for it.
#include "app/CommandLine.h"

namespace app {

// Runs the game to its end and returns the exit code. Throws CommandLineError for bad input found
// before the game starts (a missing file, an unreadable script or configuration).
int runGame(const LaunchOptions& options);

}  // namespace app
