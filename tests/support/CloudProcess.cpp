/*
 * Runs the service program as a ChildProcess, either as a server for a test or once to its end.
 * The constructor waits for the first line on the output pipe and cuts the base URL out of it,
 * while the metrics address is looked up in the standard error file on request. stop(), which the
 * destructor also uses, allows 30 seconds before the child is killed.
 */
#include "CloudProcess.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace servicetest {
namespace {

// The program to run: the build's own, or another one named by ORBIT_HOP_CLOUD_UNDER_TEST (the
// benchmark measures an older build beside this one that way).
std::vector<std::string> withProgram(std::vector<std::string> args) {
  const char* other = std::getenv("ORBIT_HOP_CLOUD_UNDER_TEST");
  // A variable that is set but empty counts as unset.
  args.insert(args.begin(), other && *other ? other : ORBIT_HOP_CLOUD_BIN);
  return args;
}

constexpr const char* kMetricsListenKey = "ORBIT_HOP_CLOUD_metrics_listen";

// A port of its own for the metrics, unless the case names one (later, so it wins).
Environment withMetricsPort(Environment env) {
  env.insert(env.begin(), {kMetricsListenKey, "127.0.0.1:0"});
  return env;
}

}  // namespace

CloudProcess::CloudProcess(const std::string& configPath, const Environment& env, const std::string& stderrPath)
    : m_process(std::make_unique<testsupport::ChildProcess>(withProgram({"--config", configPath}),
                                                            withMetricsPort(env),
                                                            testsupport::Output{true, {}, stderrPath})),
      m_stderrPath(stderrPath) {
  const std::string line = testsupport::readPipeLine(m_process->outputPipe());
  const std::string prefix = "listening on ";
  // The newline is required too: readPipeLine also returns at end of file or when its guard runs
  // out, and such a line could hold half an address.
  if (line.find('\n') == std::string::npos || line.rfind(prefix, 0) != 0) {
    // The child is stopped before its standard error file is read, so the message contains
    // everything it wrote.
    const int code = m_process->stop(SIGKILL);
    throw std::runtime_error("orbit-hop-cloud did not start listening (exit " + std::to_string(code) +
                             "): " + line + readFile(stderrPath));
  }
  // One read may bring more than a line, so the URL runs from character 13, the prefix's length,
  // to the first newline.
  m_baseUrl = line.substr(prefix.size(), line.find('\n') - prefix.size());
}

CloudProcess::~CloudProcess() { stop(SIGTERM); }

std::string CloudProcess::rootUrl() const { return m_baseUrl.substr(0, m_baseUrl.rfind("/mcm/api")); }

std::string CloudProcess::metricsUrl() const {
  const std::string log = readFile(m_stderrPath);
  const std::string marker = "metrics on ";
  const auto at = log.find(marker);
  if (at == std::string::npos) return "";
  const auto start = at + marker.size();
  return log.substr(start, log.find('\n', start) - start);
}

int CloudProcess::stop(int signal) {
  // A child already reaped returns its stored code, so the destructor may follow an explicit
  // stop().
  if (!m_process->running()) return m_process->exitCode().value_or(-1);
  return m_process->stop(signal, std::chrono::seconds(30));
}

Finished CloudProcess::run(const std::vector<std::string>& args, const Environment& env) {
  char errPath[] = "/tmp/orbit-cloud-err-XXXXXX";
  const int errFd = mkstemp(errPath);
  if (errFd < 0) throw std::runtime_error("mkstemp failed");
  close(errFd);
  Finished f;
  {
    testsupport::ChildProcess child(withProgram(args), env, testsupport::Output{true, {}, errPath});
    // The condition never holds, so this reads until the program closes its output or the guard
    // runs out. It must come before wait(): a program that fills the pipe would block and not end.
    f.out = testsupport::readPipeUntil(child.outputPipe(), [](const std::string&) { return false; });
    f.exitCode = child.wait();
  }
  f.err = readFile(errPath);
  unlink(errPath);
  return f;
}

}  // namespace servicetest
