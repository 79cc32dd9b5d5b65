#pragma once
// Password hashing runs on a few threads of its own, fed by one bounded queue per kind of work (logins,
// registrations): a storm of one kind fills its own queue and gets 503s, while the other's jobs are taken
// in turn by the same threads. Neither can take the threads that serve reads and updates, and a job that
// would have to queue behind a full queue is refused at once (the caller answers 503) instead of waiting
// seconds.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace service {

enum class HashLane { Login, Registration };

class HashPool {
 public:
  // threads work at once; up to loginQueue logins and registrationQueue registrations wait for a thread,
  // beside one running of each kind per thread.
  HashPool(int threads, int loginQueue, int registrationQueue);
  ~HashPool();  // finishes what was accepted
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Runs f on a pool thread and waits for its result; none, at once, when that lane is full.
  template <class F>
  std::optional<std::invoke_result_t<F>> run(HashLane lane, F f) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(f));
    auto result = task->get_future();
    if (!submit(lane, [task] { (*task)(); })) return std::nullopt;
    return result.get();
  }

 private:
  struct Lane {
    std::size_t capacity = 0;  // running plus queued
    std::deque<std::function<void()>> queue;
    std::size_t running = 0;
  };
  static constexpr std::size_t kLanes = 2;

  bool submit(HashLane lane, std::function<void()> job);
  void work();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::array<Lane, kLanes> m_lanes;
  std::size_t m_nextLane = 0;  // where the next free thread looks first: the lanes take turns
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

}  // namespace service
