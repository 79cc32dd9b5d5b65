#pragma once
// The game's command line: what a user or a test asks of one run.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdl/Window.h"

namespace app {

// Bad input on the command line or in a file it names; main prints it on one line and exits 2.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LaunchOptions {
  std::optional<std::string> configFile;
  std::optional<std::string> prefsFile;  // default: the user's data directory
  std::optional<std::string> deviceId;
  bool headless = false;
  std::uint64_t frames = 0;  // 0: no limit
  bool realtime = false;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> scriptFile;
  std::optional<std::string> replayFile;  // a run record to replay instead of playing
  std::optional<std::string> recordFile;  // where the session's run record goes at quit
  std::optional<std::string> eventsFile;
  std::optional<std::string> logFile;
  bool autoplay = false;
  std::vector<platform::ScreenshotRequest> screenshots;
  bool mute = false;
  bool fullscreen = false;
  bool debug = false;
  bool help = false;
  bool version = false;
};

// Throws CommandLineError for an unknown option, a missing or malformed value.
LaunchOptions parseCommandLine(const std::vector<std::string>& args);
std::string usage();

}  // namespace app
