/*
 * Runs password jobs on a fixed set of threads, fed by one bounded queue per lane. submit() queues
 * a job or refuses it at once, and work(), the loop of each thread, takes from the lanes in turn.
 * m_mutex guards the queues and running counts.
 */
#include "service/api/HashPool.h"

namespace service {

HashPool::HashPool(int threads, int loginQueue, int registrationQueue) {
  // Capacity covers running and queued jobs: 4 threads and a queue of 10 let a lane hold 14.
  const auto capacity = [threads](int queue) { return static_cast<std::size_t>(threads) + static_cast<std::size_t>(queue); };
  m_lanes[static_cast<std::size_t>(HashLane::Login)].capacity = capacity(loginQueue);
  m_lanes[static_cast<std::size_t>(HashLane::Registration)].capacity = capacity(registrationQueue);
  for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { work(); });
}

HashPool::~HashPool() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  // Threads drain the queues before they end, so this waits for accepted jobs.
  for (std::thread& t : m_threads) t.join();
}

bool HashPool::submit(HashLane which, std::function<void()> job) {
  {
    const std::lock_guard lock(m_mutex);
    Lane& lane = m_lanes[static_cast<std::size_t>(which)];
    if (m_stopping || lane.queue.size() + lane.running >= lane.capacity) return false;
    lane.queue.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

void HashPool::work() {
  std::unique_lock lock(m_mutex);
  const auto anyQueued = [this] {
    for (const Lane& lane : m_lanes)
      if (!lane.queue.empty()) return true;
    return false;
  };
  while (true) {
    m_wake.wait(lock, [&] { return m_stopping || anyQueued(); });
    if (!anyQueued()) return;  // stopping, and every accepted job is done
    // The lanes take turns: after a job of one, the next free thread looks at the other first.
    std::size_t index = m_nextLane;
    while (m_lanes[index].queue.empty()) index = (index + 1) % kLanes;
    m_nextLane = (index + 1) % kLanes;
    Lane& lane = m_lanes[index];
    std::function<void()> job = std::move(lane.queue.front());
    lane.queue.pop_front();
    ++lane.running;
    // Released during the job, so others can submit and run meanwhile.
    lock.unlock();
    job();
    lock.lock();
    --lane.running;
  }
}

}  // namespace service
