/*
 * Lists the candidate settings files, the player's own before the machine's, and returns the first
 * that is a regular file.
 */
#include "app/ConfigLocation.h"

#include <filesystem>
#include <vector>

namespace app {

std::optional<std::string> findGameConfig(const char* xdgConfigHome, const char* home, const std::string& systemDir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> places;
  // The XDG rule: a relative XDG_CONFIG_HOME is ignored, as if unset.
  if (xdgConfigHome && *xdgConfigHome == '/')
    places.push_back(fs::path(xdgConfigHome) / "orbit-hop" / "game.toml");
  else if (home && *home)
    places.push_back(fs::path(home) / ".config" / "orbit-hop" / "game.toml");
  places.push_back(fs::path(systemDir) / "game.toml");
  for (const auto& place : places) {
    // With an error code, is_regular_file returns false for a missing or unreachable place instead
    // of throwing, so the search goes on.
    std::error_code ec;
    if (fs::is_regular_file(place, ec)) return place.string();
  }
  return std::nullopt;
}

}  // namespace app
