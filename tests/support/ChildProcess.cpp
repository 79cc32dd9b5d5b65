/*
 * Starts a program with fork and execve and follows it until it has been reaped. The constructor
 * prepares arguments and environment, redirects the child's output and keeps its pid; running(),
 * wait() and stop() then learn of its end through waitpid, and reaped() stores the outcome in
 * m_exitCode. Once that is set, the pid is neither signalled nor waited for again, since the
 * system may give it to another process. The free helpers build the environment, read files and
 * drain a pipe under a deadline.
 */
#include "ChildProcess.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

std::vector<std::string> environmentWith(const Environment& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    bool overridden = false;
    // The "=" is compared too, so an override of PATH replaces PATH=/bin (5 characters match) but
    // leaves PATHEXT=x alone.
    for (const auto& [k, v] : env) overridden |= std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0;
    if (!overridden) out.emplace_back(*e);
  }
  // A name given twice takes its last value: a program reading its environment sees one of each.
  for (auto it = env.begin(); it != env.end(); ++it) {
    const bool setAgain = std::any_of(std::next(it), env.end(), [&](const auto& later) { return later.first == it->first; });
    if (!setAgain) out.push_back(it->first + "=" + it->second);
  }
  return out;
}

// The texts must outlive the returned array and stay unchanged while it is used, as a reallocation
// would leave its pointers dangling.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

std::size_t countOf(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  // Moving on by one character, not by the needle's length, is what counts overlaps: "aa" in "aaa"
  // is found at 0 and 1, giving 2.
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string readPipeUntil(int fd, const std::function<bool(const std::string&)>& enough,
                          std::chrono::milliseconds guard) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!enough(text)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The time left shrinks with each round, so many small reads share one guard. It is tested
    // first because poll takes a negative timeout as a wait without limit.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    // End of file and a failed read both end the loop with the text so far, so a caller has to
    // check the text itself to know whether it is complete.
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

std::string readPipeLine(int fd) {
  return readPipeUntil(fd, [](const std::string& text) { return text.find('\n') != std::string::npos; });
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const Environment& env, const Output& output) {
  int fds[2] = {-1, -1};
  if (output.pipeStdout && pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Everything the child needs is made before fork: between fork and exec only calls that are safe
  // in a copy of a threaded process run.
  const std::string out = output.stdoutPath.empty() ? "/dev/null" : output.stdoutPath;
  std::vector<std::string> envTexts = environmentWith(env);
  auto args = pointers(argv);
  auto envp = pointers(envTexts);
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    // A test process that dies (a crash, a guard's exit, ctest's time-out) takes its children with
    // it instead of leaving servers running on the machine.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent pid reveals that case.
    if (::getppid() != parent) ::_exit(127);
    int stdoutFd = fds[1];
    if (!output.pipeStdout) stdoutFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Sharing the descriptor gives both streams one file offset, so they interleave instead of
    // overwriting each other.
    const int stderrFd = output.stderrPath.empty()
                             ? stdoutFd
                             : ::open(output.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (stdoutFd < 0 || stderrFd < 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0 || ::dup2(stderrFd, STDERR_FILENO) < 0)
      ::_exit(127);
    ::execve(argv.front().c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  // Saved at once, because the close calls below may change errno.
  const int forkError = errno;
  // The parent has to give up its write end: while it stayed open, reading would not reach end of
  // file after the child exits.
  if (output.pipeStdout) {
    ::close(fds[1]);
    m_pipe = fds[0];
  }
  // A constructor that throws gets no destructor call, so the pipe is closed here.
  if (m_pid < 0) {
    if (m_pipe >= 0) ::close(m_pipe);
    throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(forkError));
  }
}

ChildProcess::~ChildProcess() {
  if (m_pipe >= 0) ::close(m_pipe);
  if (m_exitCode) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);  // SIGKILL cannot be ignored: this returns
}

void ChildProcess::reaped(int status) { m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

bool ChildProcess::running() {
  if (m_exitCode) return false;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended. An ended
  // child can be reaped just once, so the status is stored right away.
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) reaped(status);
  return !m_exitCode;
}

int ChildProcess::wait(std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (running()) {
    // A child that ends by itself just before the kill is still unreaped, so its pid remains valid
    // and waitpid yields its real exit code.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(m_pid, SIGKILL);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
      reaped(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *m_exitCode;
}

int ChildProcess::stop(int signal, std::chrono::milliseconds guard) {
  if (running()) ::kill(m_pid, signal);
  return wait(guard);
}

}  // namespace testsupport
