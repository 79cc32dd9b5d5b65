#include "GameProcess.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "BoundedWait.h"

namespace onlinetest {
using testsupport::readFile;

GameProcess::GameProcess(const Launch& launch, const std::string& dir, const std::string& name)
    : m_events(dir + "/" + name + ".events.jsonl"), m_log(dir + "/" + name + ".log") {
  std::vector<std::string> args = {ORBIT_HOP_BIN, "--headless", "--realtime", "--mute",
                                   "--config", launch.config, "--prefs", launch.prefs,
                                   "--device-id", launch.deviceId, "--events", m_events};
  if (!launch.script.empty()) args.insert(args.end(), {"--script", launch.script});
  if (launch.autoplay) args.emplace_back("--autoplay");
  args.insert(args.end(), launch.extraArgs.begin(), launch.extraArgs.end());
  m_process = std::make_unique<testsupport::ChildProcess>(args, launch.env, testsupport::Output{false, m_log, {}});
}

Events GameProcess::events() const {
  Events out;
  std::istringstream in(readFile(m_events));
  std::string line;
  while (std::getline(in, line)) {
    // getline reaches the end of the file only when the last line has no newline yet. Parsing half
    // a line would throw; the next call reads it whole.
    if (in.eof()) break;  // a line still being written
    out.push_back(Json::parse(line));
  }
  return out;
}

bool GameProcess::waitFor(const std::function<bool(const Events&)>& done) {
  // The verdict is the look that ended the wait: a condition such as "every request answered" may
  // stop holding a moment later, when the game sends the next one.
  bool met = false;
  testsupport::waitUntil(
      [&] {
        const bool ended = !m_process->running();  // before the look, so that the look sees its last events
        met = done(events());
        return met || ended;
      },
      std::chrono::minutes(5), std::chrono::milliseconds(20));
  return met;
}

int GameProcess::stop() { return m_process->stop(SIGTERM); }

void GameProcess::kill() { m_process->stop(SIGKILL); }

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

bool allReplied(const Events& events) {
  // A reply may answer more than one request: a refused update's login and its retry come first.
  std::size_t answered = 0;
  for (const Json& r : withEvent(events, "reply")) answered += r.at("requests").get<std::size_t>();
  return withEvent(events, "request").size() == answered;
}

bool accountJobsDone(const Events& events) {
  return ofJob(events, "reply", "GetUserTask").size() == 1 && allReplied(events);
}

std::string writeScript(const std::string& path, const std::vector<std::string>& lines) {
  // The stream closes on return, so the script is complete before its path is used.
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << "\n";
  return path;
}

}  // namespace onlinetest
