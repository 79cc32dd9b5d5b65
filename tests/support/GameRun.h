#pragma once
// One headless run of the real game binary: a scratch directory with its configuration, script
// and preference store, and the event lines it wrote.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace testsupport {

// One line of the events file, with its members read as raw JSON tokens.
struct GameEvent {
  std::string line;
  std::uint64_t tick = 0;
  std::string event;
  // The member's JSON text (strings without their quotes), if the line has it.
  std::optional<std::string> get(const std::string& key) const;
  bool is(const std::string& name, const std::string& key = {}, const std::string& value = {}) const;
};

struct GameRunResult {
  int exitCode = -1;
  std::vector<GameEvent> events;
  std::string log;

  std::vector<GameEvent> all(const std::string& name, const std::string& key = {}, const std::string& value = {}) const;
  // The first such event after the tick, if any.
  std::optional<GameEvent> first(const std::string& name, std::uint64_t afterTick = 0, const std::string& key = {},
                                 const std::string& value = {}) const;
  std::optional<GameEvent> last(const std::string& name, std::uint64_t beforeTick = UINT64_MAX) const;
  // The first event after the tick with any of these names, if any.
  std::optional<GameEvent> firstOf(const std::vector<std::string>& names, std::uint64_t afterTick) const;
  std::string eventsText() const;

  // What a run left behind: its events file and log.
  static GameRunResult read(int exitCode, const std::filesystem::path& eventsFile, const std::filesystem::path& logFile);
};

class GameRun {
 public:
  // Runs ORBIT_HOP_BIN headless with this configuration text and script (one action a line) for
  // the given number of ticks under a fixed seed.
  // Extra arguments and environment settings ("NAME=value") are added to the command.
  GameRunResult run(const std::string& configToml, const std::string& script, std::uint64_t frames,
                    std::uint64_t seed = 7, const std::vector<std::string>& extraArgs = {},
                    const std::vector<std::string>& environment = {});
  std::string prefsFile() const { return m_temp.file("prefs"); }
  const std::filesystem::path& dir() const { return m_temp.path(); }

 private:
  servicetest::TempDir m_temp;
};

}  // namespace testsupport
