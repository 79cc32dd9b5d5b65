/*
 * Runs the service binary as a child process, either as a server that stays up or as a command run
 * to its end. Both ways go through spawn, which sends stdout to a pipe and stderr to a file. The
 * constructor reads the pipe until the first line yields the base URL, and stop later signals and
 * reaps the child. run reads the pipe to its end, then waits, and returns the exit code with both
 * texts.
 */
#include "CloudProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace servicetest {

std::vector<std::string> environmentWith(const Environment& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    bool overridden = false;
    // The "=" is part of the comparison, so overriding NAME drops "NAME=1" but keeps "NAME2=1".
    // Dropping the inherited entry keeps the child from seeing the name twice.
    for (const auto& [k, v] : env) overridden |= std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0;
    if (!overridden) out.emplace_back(*e);
  }
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

namespace {

// The program to run: the build's own, or another one named by ORBIT_HOP_CLOUD_UNDER_TEST (the
// benchmark measures an older build beside this one that way).
std::string program() {
  const char* other = std::getenv("ORBIT_HOP_CLOUD_UNDER_TEST");
  return other && *other ? other : ORBIT_HOP_CLOUD_BIN;
}

pid_t spawn(std::vector<std::string> args, const Environment& env, int outFd, const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends are close-on-exec, but dup2 makes a copy that is not, so the child keeps its
  // stdout and no stray end of the pipe.
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string binary = program();
  args.insert(args.begin(), binary);
  std::vector<std::string> envTexts = environmentWith(env);
  // Both arrays point into args and envTexts, so they are made after the last insertion, and the
  // texts must stay unchanged until posix_spawn returns.
  auto argv = pointers(args);
  auto envp = pointers(envTexts);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  return pid;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

CloudProcess::CloudProcess(const std::string& configPath, const Environment& env, const std::string& stderrPath) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  m_pid = spawn({"--config", configPath}, env, fds[1], stderrPath);
  // While this process held a write end, a child that died early would never show as end of file.
  close(fds[1]);
  m_out = fds[0];
  m_running = true;

  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{m_out, POLLIN, 0};
    // The time left is checked first because poll takes a negative timeout as "wait for ever". It
    // is worked out anew each round, so output arriving in pieces cannot stretch the 60 seconds.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      stop(SIGKILL);
      throw std::runtime_error("orbit-hop-cloud did not start listening: " + readFile(stderrPath));
    }
    char buf[256];
    const ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) {
      // Signalling a child that has already exited does not change its status, so its own exit
      // code, such as 2, still reaches the message.
      const int code = stop(SIGKILL);
      throw std::runtime_error("orbit-hop-cloud ended (" + std::to_string(code) + "): " + readFile(stderrPath));
    }
    line.append(buf, static_cast<std::size_t>(n));
  }
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
  m_baseUrl = line.substr(prefix.size(), line.find('\n') - prefix.size());
}

CloudProcess::~CloudProcess() {
  if (m_running) stop(SIGTERM);
  if (m_out >= 0) close(m_out);
}

std::string CloudProcess::rootUrl() const { return m_baseUrl.substr(0, m_baseUrl.rfind("/mcm/api")); }

int CloudProcess::stop(int signal) {
  // Once reaped, the pid may belong to another process, so a second call sends nothing and returns
  // -1.
  if (!m_running) return -1;
  kill(m_pid, signal);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_running = false;
  return exitCodeOf(status);
}

Finished CloudProcess::run(const std::vector<std::string>& args, const Environment& env) {
  char errPath[] = "/tmp/orbit-cloud-err-XXXXXX";
  const int errFd = mkstemp(errPath);
  close(errFd);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = spawn(args, env, fds[1], errPath);
  close(fds[1]);
  Finished f;
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) f.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // block on writing and never exit.
  waitpid(pid, &status, 0);
  f.exitCode = exitCodeOf(status);
  f.err = readFile(errPath);
  unlink(errPath);
  return f;
}

}  // namespace servicetest
