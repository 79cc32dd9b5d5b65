/*
 * Plays one scripted session in a child process and collects what it wrote. playRecorded() derives
 * each file's path from the session's name, waits for the game to exit and then reads the record
 * and the events, from which the best landing score is taken.
 */
#include "RecordedPlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "ChildProcess.h"

namespace testsupport {
namespace {

// Starts below any real score, so 0 means a landing with no points. The 8 skips the length of the
// "score": text, and stoi stops at the first character after the digits.
int bestLandingOf(const std::string& events) {
  int best = -1;
  std::istringstream in(events);
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("\"score\":");
    if (line.find("\"event\":\"landing\"") != std::string::npos && at != std::string::npos)
      best = std::max(best, std::stoi(line.substr(at + 8)));
  }
  return best;
}

}  // namespace

RecordedPlay playRecorded(const servicetest::TempDir& dir, const RecordedSession& session) {
  const std::string scriptFile = dir.file(session.name + ".script"), events = dir.file(session.name + ".events"),
                    record = dir.file(session.name + ".record"), log = dir.file(session.name + ".log");
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // game starts.
  std::ofstream(scriptFile) << session.script;
  std::vector<std::string> argv = {ORBIT_HOP_BIN, "--headless", "--frames", std::to_string(session.frames),
                                   "--seed", std::to_string(session.seed), "--prefs", dir.file(session.name + ".prefs"),
                                   "--script", scriptFile, "--events", events, "--record", record};
  if (!session.deviceId.empty()) argv.insert(argv.end(), {"--device-id", session.deviceId});
  if (session.autoplay) argv.push_back("--autoplay");
  Output output;
  output.stderrPath = log;
  ChildProcess game(argv, {{"ORBIT_HOP_ads_fill_rate", "0"}}, output);
  EXPECT_EQ(game.wait(), 0) << readFile(log);
  RecordedPlay played;
  played.record = readFile(record);
  while (!played.record.empty() && played.record.back() == '\n') played.record.pop_back();
  played.events = readFile(events);
  played.bestLanding = bestLandingOf(played.events);
  return played;
}

}  // namespace testsupport
