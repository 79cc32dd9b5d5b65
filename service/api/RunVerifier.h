#pragma once
// Replays run records with the game's own simulation, each in a child process of the verifier program
// (orbit-hop-verify) under limits of CPU time, memory and wall time: a hostile record costs at most
// a killed child, never the service. A bounded number run at once and a bounded number wait; past
// that a replay is refused at once (the route answers 503).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace service {

class RunVerifier {
 public:
  struct Limits {
    int running = 2;                  // replays at once
    int waiting = 16;                 // replays waiting for a free slot
    int cpuSeconds = 2;               // CPU time of one replay
    std::int64_t memoryBytes = 512LL * 1024 * 1024;
    std::chrono::milliseconds wallTime{5000};
  };
  enum class Outcome { Replayed, Refused, Busy, Failed };
  struct Result {
    Outcome outcome = Outcome::Failed;
    int height = -1;     // Replayed: the best landing's score
    std::string reason;  // Refused: what is wrong with the record; Failed: what went wrong
    double seconds = 0;  // wall time of the replay
  };

  RunVerifier(std::string program, Limits limits);
  Result verify(const std::string& record);
  const std::string& program() const { return m_program; }

 private:
  Result runChild(const std::string& record) const;

  const std::string m_program;
  const Limits m_limits;
  std::mutex m_mutex;
  std::condition_variable m_free;
  int m_running = 0;
  int m_waiting = 0;
};

}  // namespace service
