#pragma once
// The game's configuration keys, checked once at start: a value of the wrong type or out of its
// range stops the game (exit 2), a key the game does not know is warned about by name.
#include <string>
#include <vector>

#include "platform/core/Config.h"

namespace app {

// Every key the game reads, as written in the file ("table.key" inside a table).
const std::vector<std::string>& knownGameKeys();

// Throws CommandLineError naming the key for a bad value; logs one warning per unknown key.
void checkGameConfig(const platform::Config& config);

}  // namespace app
