#pragma once
// The real orbit-hop-cloud as a child process: started with a configuration file and environment
// overrides, ready once it has printed its "listening on" line (the address it bound, port 0 included).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace servicetest {

using testsupport::Environment;
using testsupport::environmentWith;
using testsupport::pointers;
using testsupport::readFile;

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
  // http://127.0.0.1:PORT/metrics, from the line the service logs once its metrics listener is bound (by
  // default on a port of the kernel's choosing, so that instances side by side do not collide); empty
  // when metrics are off.
  std::string metricsUrl() const;
  pid_t pid() const { return m_process->pid(); }

  // Sends the signal and waits for the exit (bounded); the exit code, or -1 when a signal ended it.
  int stop(int signal);

  // Runs the program with these arguments to its end (bounded).
  static Finished run(const std::vector<std::string>& args, const Environment& env);

 private:
  std::unique_ptr<testsupport::ChildProcess> m_process;
  std::string m_baseUrl;
  std::string m_stderrPath;
};

}  // namespace servicetest
