#include "service/api/RunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

constexpr int kRefusedExit = 3;     // the verifier's code for a record that is not valid
constexpr std::size_t kMaxOutput = 4096;
constexpr std::size_t kMaxReason = 200;  // of the verifier's line saying why, what the reply carries

// The first line the verifier wrote to its standard error (why it refused the record), as printable
// ASCII and bounded: it goes into the reply to the client.
std::string refusalReason(int fd) {
  char buffer[kMaxReason];
  ::lseek(fd, 0, SEEK_SET);
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  std::string reason;
  for (ssize_t i = 0; i < n && buffer[i] != '\n'; ++i)
    if (buffer[i] >= 0x20 && buffer[i] < 0x7f) reason += buffer[i];
  return reason.empty() ? "not a valid run record" : reason;
}

}  // namespace

RunVerifier::RunVerifier(std::string program, Limits limits) : m_program(std::move(program)), m_limits(limits) {}

RunVerifier::Result RunVerifier::verify(const std::string& record) {
  {
    std::unique_lock lock(m_mutex);
    if (m_running >= m_limits.running) {
      if (m_waiting >= m_limits.waiting) return {Outcome::Busy, -1, "too many replays waiting", 0};
      ++m_waiting;
      m_free.wait(lock, [&] { return m_running < m_limits.running; });
      --m_waiting;
    }
    ++m_running;
  }
  Result result = runChild(record);
  {
    std::lock_guard lock(m_mutex);
    --m_running;
  }
  m_free.notify_one();
  return result;
}

RunVerifier::Result RunVerifier::runChild(const std::string& record) const {
  const auto start = Clock::now();
  const auto failed = [&](std::string why) {
    return Result{Outcome::Failed, -1, std::move(why), std::chrono::duration<double>(Clock::now() - start).count()};
  };
  // The record goes in as a file in memory: nothing to feed while the child runs.
  Fd input{::memfd_create("run-record", MFD_CLOEXEC)};
  if (input.fd < 0) return failed("memfd_create failed");
  for (std::size_t done = 0; done < record.size();) {
    const ssize_t n = ::write(input.fd, record.data() + done, record.size() - done);
    if (n <= 0) return failed("cannot hand the record over");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(input.fd, 0, SEEK_SET);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return failed("pipe failed");
  Fd output{pipeFds[0]};
  Fd childOut{pipeFds[1]};
  // Its standard error, where it says why it refuses a record, also a file in memory: read once it
  // has ended, so nothing it writes there can hold it up.
  Fd errors{::memfd_create("run-verifier-errors", MFD_CLOEXEC)};
  if (errors.fd < 0) return failed("memfd_create failed");
  const rlimit cpu{static_cast<rlim_t>(m_limits.cpuSeconds), static_cast<rlim_t>(m_limits.cpuSeconds + 1)};
  const rlimit memory{static_cast<rlim_t>(m_limits.memoryBytes), static_cast<rlim_t>(m_limits.memoryBytes)};
  const rlimit noFiles{0, 0};
  const pid_t pid = ::fork();
  if (pid < 0) return failed("fork failed");
  if (pid == 0) {
    // Only what is safe between fork and exec in a threaded process.
    ::dup2(input.fd, 0);
    ::dup2(childOut.fd, 1);
    ::dup2(errors.fd, 2);
    // Sockets (the listening ones, every client's) are made without close-on-exec: a child that
    // outlived the service would keep its port taken. Nothing but the three above goes along.
    if (::close_range(3, ~0U, 0) != 0) {
      // A kernel before 5.9, or a filter that refuses the call: one by one (close is safe here).
      for (long fd = 3, end = ::sysconf(_SC_OPEN_MAX); fd < end; ++fd) ::close(static_cast<int>(fd));
    }
    ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // An address-sanitized build (the test suite's) reserves terabytes of address space for its shadow
    // memory before main: there, only the CPU and wall-time bounds hold the child.
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)memory;
#endif
    ::setrlimit(RLIMIT_CORE, &noFiles);
    char* const argv[] = {const_cast<char*>(m_program.c_str()), nullptr};
    char* const envp[] = {nullptr};
    ::execve(m_program.c_str(), argv, envp);
    ::_exit(127);
  }
  ::close(childOut.fd);
  childOut.fd = -1;
  std::string out;
  const auto deadline = start + m_limits.wallTime;
  bool timedOut = false;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{output.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(output.fd, buffer, sizeof buffer);
    if (n <= 0) break;
    if (out.size() < kMaxOutput) out.append(buffer, static_cast<std::size_t>(n));
  }
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (timedOut) return {Outcome::Refused, -1, "the replay ran out of time", seconds};
  if (WIFSIGNALED(status)) {
    // SIGXCPU or SIGKILL from the CPU limit: the record asked for more than a replay may take.
    if (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)
      return {Outcome::Refused, -1, "the replay ran out of CPU time", seconds};
    return failed("the verifier ended by signal " + std::to_string(WTERMSIG(status)));
  }
  const int code = WEXITSTATUS(status);
  if (code == kRefusedExit) return {Outcome::Refused, -1, refusalReason(errors.fd), seconds};
  if (code != 0) return failed("the verifier exited with " + std::to_string(code));
  const nlohmann::json reply = nlohmann::json::parse(out, nullptr, false);
  if (!reply.is_object() || !reply.contains("height") || !reply["height"].is_number_integer())
    return failed("the verifier's answer is not readable");
  return {Outcome::Replayed, reply["height"].get<int>(), "", seconds};
}

}  // namespace service
