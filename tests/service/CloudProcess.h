#pragma once
// The real orbit-hop-cloud as a child process: started with a configuration file and environment
// overrides, ready once it has printed its "listening on" line.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace servicetest {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment of this process with the overrides applied, as NAME=VALUE texts.
std::vector<std::string> environmentWith(const Environment& env);
// An argv or envp array pointing into the texts, ending with a null.
std::vector<char*> pointers(std::vector<std::string>& texts);
// The whole file as text (empty when it cannot be read).
std::string readFile(const std::string& path);

struct Finished {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

class CloudProcess {
 public:
  // Throws std::runtime_error when the program exits or stays silent instead of listening.
  CloudProcess(const std::string& configPath, const Environment& env, const std::string& stderrPath);
  ~CloudProcess();  // SIGTERM, and SIGKILL if it does not end
  CloudProcess(const CloudProcess&) = delete;
  CloudProcess& operator=(const CloudProcess&) = delete;

  const std::string& baseUrl() const { return m_baseUrl; }  // https://127.0.0.1:PORT/mcm/api
  std::string rootUrl() const;                                // https://127.0.0.1:PORT
  pid_t pid() const { return m_pid; }

  // Sends the signal and waits for the exit; the exit code, or -1 when a signal ended it.
  int stop(int signal);

  // Runs the program with these arguments to its end.
  static Finished run(const std::vector<std::string>& args, const Environment& env);

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_baseUrl;
  bool m_running = false;
};

}  // namespace servicetest
