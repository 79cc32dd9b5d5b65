#pragma once
// Where the game finds its settings when no --config names a file: the player's own
// ($XDG_CONFIG_HOME/orbit-hop/game.toml, ~/.config when XDG_CONFIG_HOME is unset or not absolute),
// else the machine's (/etc/orbit-hop/game.toml), which an operator hands out with the game.
#include <optional>
#include <string>

namespace app {

inline constexpr const char* kSystemConfigDir = "/etc/orbit-hop";

// The first of those files that exists, or none (the game then plays offline). The environment is
// passed in, and the machine's folder, so that a test can point them elsewhere.
std::optional<std::string> findGameConfig(const char* xdgConfigHome, const char* home,
                                          const std::string& systemDir = kSystemConfigDir);

}  // namespace app
