#include "service/api/HashPool.h"

namespace service {

HashPool::HashPool(int threads, int queueCapacity)
    : m_capacity(static_cast<std::size_t>(threads) + static_cast<std::size_t>(queueCapacity)) {
  for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { work(); });
}

HashPool::~HashPool() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

bool HashPool::submit(std::function<void()> job) {
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopping || m_queue.size() + static_cast<std::size_t>(m_running) >= m_capacity) return false;
    m_queue.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

int HashPool::inFlight() const {
  const std::lock_guard lock(m_mutex);
  return m_running + static_cast<int>(m_queue.size());
}

void HashPool::work() {
  std::unique_lock lock(m_mutex);
  while (true) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping, and every accepted job is done
    std::function<void()> job = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_running;
    lock.unlock();
    job();
    lock.lock();
    --m_running;
  }
}

}  // namespace service
