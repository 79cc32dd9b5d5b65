#pragma once
// A thread of its own that does one piece of work every interval until it is destroyed; the
// destructor stops it at once, after a pass under way has finished.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace service {

class PeriodicThread {
 public:
  enum class FirstPass { AtStart, AfterInterval };

  PeriodicThread(std::chrono::milliseconds every, FirstPass first, std::function<void()> work);
  ~PeriodicThread();
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

 private:
  void loop(FirstPass first);

  const std::chrono::milliseconds m_every;
  const std::function<void()> m_work;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
