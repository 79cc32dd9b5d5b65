#pragma once
// Password hashing runs on a few threads of its own with a short queue: a login storm cannot take the
// threads that serve reads and updates, and a login that would have to queue behind a full pool is
// refused at once (the caller answers 503) instead of waiting seconds.
#include <condition_variable>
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

class HashPool {
 public:
  // threads work at once; up to queueCapacity more wait for a thread.
  HashPool(int threads, int queueCapacity);
  ~HashPool();  // finishes what was accepted
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Runs f on a pool thread and waits for its result; none, at once, when the pool and its queue are full.
  template <class F>
  std::optional<std::invoke_result_t<F>> run(F f) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(f));
    auto result = task->get_future();
    if (!submit([task] { (*task)(); })) return std::nullopt;
    return result.get();
  }

  // Jobs accepted and not yet finished (running or queued).
  int inFlight() const;

 private:
  bool submit(std::function<void()> job);
  void work();

  const std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  int m_running = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

}  // namespace service
