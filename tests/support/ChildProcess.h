#pragma once
// A child process of a test: started with fork and exec, its output sent to files or a pipe, always
// waited for under a guard, so that a program that hangs fails the test instead of holding it, and
// killed when the test process dies. (The kernel ties that to the thread that started the child:
// start children on a thread that outlives them, as the test's main thread does.)
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment of this process with the overrides applied, as NAME=VALUE texts; of a name the
// overrides give twice, the later value.
std::vector<std::string> environmentWith(const Environment& env);
// An argv or envp array pointing into the texts, ending with a null.
std::vector<char*> pointers(std::vector<std::string>& texts);
// The whole file as text (empty when it cannot be read).
std::string readFile(const std::string& path);
// How often needle stands in text (overlapping ones counted too).
std::size_t countOf(std::string_view text, std::string_view needle);

// Reads from a pipe until `enough` holds for what was read, the writer closes it, or the guard runs out.
std::string readPipeUntil(int fd, const std::function<bool(const std::string&)>& enough,
                          std::chrono::milliseconds guard = std::chrono::seconds(180));
// Until the first newline.
std::string readPipeLine(int fd);

// How long a test waits for a child to end before it kills it. Not a timing check: the programs
// that tests run end in seconds, and this only turns a hang into a failure.
inline constexpr std::chrono::seconds kProcessGuard{120};

struct Output {
  bool pipeStdout = false;     // standard output into a pipe that this process reads (outputPipe()), or
  std::string stdoutPath;      // into this file; neither: /dev/null
  std::string stderrPath;      // a file for standard error; empty: the same place as standard output
};

class ChildProcess {
 public:
  // argv[0] is the program's path. Throws std::runtime_error when it cannot be started.
  ChildProcess(std::vector<std::string> argv, const Environment& env, const Output& output);
  ~ChildProcess();  // SIGKILL if it still runs, then reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }
  // The read end of the child's standard output, with Output::pipeStdout; -1 otherwise.
  int outputPipe() const { return m_pipe; }
  // Reaps the child if it has ended; true while it runs.
  bool running();
  // Waits for the end, at most `guard`, then SIGKILL. The exit code, -1 when a signal ended it.
  int wait(std::chrono::milliseconds guard = kProcessGuard);
  // Sends the signal, then waits as above.
  int stop(int signal, std::chrono::milliseconds guard = kProcessGuard);
  // Set once the child has been reaped.
  std::optional<int> exitCode() const { return m_exitCode; }

 private:
  void reaped(int status);
  pid_t m_pid = -1;
  int m_pipe = -1;
  std::optional<int> m_exitCode;
};

}  // namespace testsupport
