#pragma once
// The real orbit-hop binary as a child process, headless and paced in real time so that replies of
// a service arrive while it plays. The test reads its --events file as it grows, waits for what it
// expects, and ends it the way a user would (SIGTERM quits like the quit control).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"

namespace onlinetest {

using Json = nlohmann::json;
using Events = std::vector<Json>;
using testsupport::Environment;

struct Launch {
  std::string config;    // --config
  std::string prefs;     // --prefs
  std::string deviceId;  // --device-id
  std::string script;    // --script, when not empty
  bool autoplay = false;
  Environment env;       // ORBIT_HOP_* overrides
  std::vector<std::string> extraArgs;  // more options, e.g. --seed
};

class GameProcess {
 public:
  // Events and log go into `dir` under `name`.
  GameProcess(const Launch& launch, const std::string& dir, const std::string& name);
  ~GameProcess() = default;  // the child is killed if the test did not stop it
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // The complete lines of the events file so far.
  Events events() const;
  // Polls the events until `done` holds. False if the game ended first or a generous guard
  // (not a timing check: five minutes, where the flows take seconds) ran out.
  bool waitFor(const std::function<bool(const Events&)>& done);
  // SIGTERM, then the exit code (-1 if a signal ended it, or if it did not end within the guard and
  // was killed); the exit code of a game that ended itself.
  int stop();
  // SIGKILL, as a crash or the system ending the app: no quit hook runs, nothing is flushed.
  void kill();
  std::string log() const;
  const std::string& eventsFile() const { return m_events; }

 private:
  std::string m_events;
  std::string m_log;
  std::unique_ptr<testsupport::ChildProcess> m_process;
};

// Helpers over an events list.
std::vector<Json> withEvent(const Events& events, const std::string& event);
std::vector<Json> ofJob(const Events& events, const std::string& event, const std::string& job);
// Every request has had its reply (one reply may answer a job's several requests).
bool allReplied(const Events& events);
// The record read at launch has been handled, and nothing else is on its way.
bool accountJobsDone(const Events& events);
// Writes a --script file and returns its path.
std::string writeScript(const std::string& path, const std::vector<std::string>& lines);

}  // namespace onlinetest
