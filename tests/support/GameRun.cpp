/*
 * Drives one run of the game through a shell command and turns its events file into a list that
 * tests can query. run() writes the inputs into the scratch directory, waits for the process and
 * passes its exit code and output files to read(), which makes one GameEvent of each line that is
 * not empty. The lookups then scan that list in file order, relying on the tick and event name
 * that read() filled in.
 */
#include "GameRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"

namespace testsupport {
namespace {

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Single quotes keep the shell from expanding anything inside; an embedded quote closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quoteForShell(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// A text search, not a JSON parse: the first place where the quoted key is directly followed by a
// colon wins. In {"tick":12,"event":"landing"} the key tick gives 12 and event gives landing.
std::optional<std::string> GameEvent::get(const std::string& key) const {
  const std::string needle = "\"" + key + "\":";
  const auto at = line.find(needle);
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + needle.size();
  if (i < line.size() && line[i] == '"') {
    std::string value;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // The backslash is dropped and the next character kept as it is, so an escaped quote does
      // not end the value.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    return value;
  }
  // With neither a comma nor a brace left, end is npos and substr takes the rest of the line.
  const auto end = line.find_first_of(",}", i);
  return line.substr(i, end - i);
}

// An empty key matches on the name alone. A missing member equals no value, not even an empty one.
bool GameEvent::is(const std::string& name, const std::string& key, const std::string& value) const {
  return event == name && (key.empty() || get(key) == value);
}

std::vector<GameEvent> GameRunResult::all(const std::string& name, const std::string& key,
                                          const std::string& value) const {
  std::vector<GameEvent> out;
  for (const auto& e : events)
    if (e.is(name, key, value)) out.push_back(e);
  return out;
}

// The bound is strict: passing the tick of a found event also skips others of that same tick, and
// the default of 0 skips events at tick 0.
std::optional<GameEvent> GameRunResult::first(const std::string& name, std::uint64_t afterTick, const std::string& key,
                                              const std::string& value) const {
  for (const auto& e : events)
    if (e.tick > afterTick && e.is(name, key, value)) return e;
  return std::nullopt;
}

std::optional<GameEvent> GameRunResult::firstOf(const std::vector<std::string>& names, std::uint64_t afterTick) const {
  for (const auto& e : events)
    if (e.tick > afterTick && std::find(names.begin(), names.end(), e.event) != names.end()) return e;
  return std::nullopt;
}

// Later matches overwrite earlier ones, so the scan goes through to the end of the list.
std::optional<GameEvent> GameRunResult::last(const std::string& name, std::uint64_t beforeTick) const {
  std::optional<GameEvent> found;
  for (const auto& e : events)
    if (e.tick < beforeTick && e.event == name) found = e;
  return found;
}

std::string GameRunResult::eventsText() const {
  std::string out;
  for (const auto& e : events) out += e.line + "\n";
  return out;
}

GameRunResult GameRun::run(const std::string& configToml, const std::string& script, std::uint64_t frames,
                           std::uint64_t seed, const std::vector<std::string>& extraArgs,
                           const std::vector<std::string>& environment) {
  const std::filesystem::path& folder = dir();
  writeFile(folder / "game.toml", configToml);
  writeFile(folder / "script.txt", script);
  // Without this, a second run in the same directory that failed early would be read with the
  // events of the first. The preference store stays, so it carries over between runs.
  std::filesystem::remove(folder / "events.jsonl");
  std::filesystem::remove(folder / "game.log");
  // A hang ends in a failed run (exit code 124) instead of holding the test; headless runs take
  // well under a second of CPU per thousand ticks.
  std::string command = "timeout -k 10 300";
  if (!environment.empty()) command += " env";
  for (const std::string& setting : environment) command += " " + quoteForShell(setting);
  command += " " + quoteForShell(ORBIT_HOP_BIN) + " --headless --mute" +
             " --config " + quoteForShell((folder / "game.toml").string()) +
             " --prefs " + quoteForShell(prefsFile()) +
             " --device-id ads-test-device --seed " + std::to_string(seed) +
             " --script " + quoteForShell((folder / "script.txt").string()) +
             " --events " + quoteForShell((folder / "events.jsonl").string()) +
             " --frames " + std::to_string(frames) +
             " --log " + quoteForShell((folder / "game.log").string());
  for (const std::string& arg : extraArgs) command += " " + quoteForShell(arg);
  command += " 2>/dev/null";
  const int status = std::system(command.c_str());
  // system() returns a wait status, not an exit code; -1 stands for a command that did not exit
  // normally.
  return GameRunResult::read(WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder / "events.jsonl", folder / "game.log");
}

GameRunResult GameRunResult::read(int exitCode, const std::filesystem::path& eventsFile,
                                  const std::filesystem::path& logFile) {
  GameRunResult result;
  result.exitCode = exitCode;
  std::istringstream lines(readFile(eventsFile.string()));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    GameEvent e;
    e.line = line;
    // A line without a tick counts as tick 0; one whose tick is not a number makes stoull throw.
    e.tick = std::stoull(e.get("tick").value_or("0"));
    e.event = e.get("event").value_or("");
    result.events.push_back(std::move(e));
  }
  result.log = readFile(logFile.string());
  return result;
}

}  // namespace testsupport
