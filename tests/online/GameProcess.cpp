/*
 * Runs the game as a child process and follows it through the event file it writes, one JSON
 * object per line. The constructor starts it, waitFor reads the file again and again until a
 * condition holds, and stop ends it and keeps its exit code. The running flag means the child has
 * not been waited for yet, so each path that reaps it clears the flag. The free functions filter
 * the events and supply conditions for waitFor.
 */
#include "GameProcess.h"

#include "CloudProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>


namespace onlinetest {
using servicetest::readFile;

GameProcess::GameProcess(const Launch& launch, const std::string& dir, const std::string& name)
    : m_events(dir + "/" + name + ".events.jsonl"), m_log(dir + "/" + name + ".log") {
  std::vector<std::string> args = {ORBIT_HOP_BIN, "--headless", "--realtime", "--mute",
                                   "--config", launch.config, "--prefs", launch.prefs,
                                   "--device-id", launch.deviceId, "--events", m_events};
  if (!launch.script.empty()) args.insert(args.end(), {"--script", launch.script});
  if (launch.autoplay) args.emplace_back("--autoplay");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added: standard output must already point at the log when
  // standard error is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> envTexts = servicetest::environmentWith(launch.env);
  auto argv = servicetest::pointers(args);
  auto envp = servicetest::pointers(envTexts);
  const int rc = posix_spawn(&m_pid, ORBIT_HOP_BIN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " ORBIT_HOP_BIN);
  m_running = true;
}

GameProcess::~GameProcess() {
  // Once the child has been reaped its pid may belong to another process, so no signal is sent.
  if (!m_running) return;
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
}

Events GameProcess::events() const {
  Events out;
  // Reads the whole file afresh, so each call gives a snapshot from the first event on.
  std::istringstream in(readFile(m_events));
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line still being written
    out.push_back(Json::parse(line));
  }
  return out;
}

bool GameProcess::waitFor(const std::function<bool(const Events&)>& done) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < guard) {
    if (done(events())) return true;
    int status = 0;
    if (m_running && waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_running = false;
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // The child may have written its last events between the read above and its exit, so the
      // condition gets one final look; if it still fails, there is no point in waiting on.
      return done(events());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int GameProcess::stop() {
  if (!m_running) return m_exitCode;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_running = false;
  // An exit code exists only after a normal exit; death by a signal is reported as -1.
  m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m_exitCode;
}

std::string GameProcess::log() const { return readFile(m_log); }

std::vector<Json> withEvent(const Events& events, const std::string& event) {
  std::vector<Json> out;
  for (const Json& e : events)
    if (e.value("event", "") == event) out.push_back(e);
  return out;
}

std::vector<Json> ofJob(const Events& events, const std::string& event, const std::string& job) {
  std::vector<Json> out;
  for (const Json& e : withEvent(events, event))
    if (e.value("job", "") == job) out.push_back(e);
  return out;
}

// Compares totals only, so it also holds before the first request, with 0 and 0.
bool allReplied(const Events& events) {
  return withEvent(events, "request").size() == withEvent(events, "reply").size();
}

bool accountJobsDone(const Events& events) {
  // The reply count rules out that empty start, and a second record read would make this false.
  return ofJob(events, "reply", "GetUserTask").size() == 1 && allReplied(events);
}

std::string writeScript(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << "\n";
  return path;
}

}  // namespace onlinetest
