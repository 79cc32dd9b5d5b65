#pragma once
// Worker threads of one test. What a worker throws becomes a failure of the test (not the end of the
// test binary through std::terminate), and joining is bounded: a worker still running at the guard
// fails the test with a message and ends its process, since a stuck thread cannot be taken back.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoundedWait.h"

namespace testsupport {

class TestThreads {
 public:
  TestThreads() = default;
  ~TestThreads();  // joins what is left, under the guard
  TestThreads(const TestThreads&) = delete;
  TestThreads& operator=(const TestThreads&) = delete;

  void spawn(std::function<void()> work);
  // Waits for every worker spawned so far; failures for the ones that threw.
  void joinAll(std::chrono::milliseconds guard = kWaitGuard);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_finished = 0;
  std::vector<std::string> m_thrown;
  std::vector<std::thread> m_threads;
};

// Runs `work(i)` for i in [0, count) on threads of their own and joins them.
void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace testsupport
