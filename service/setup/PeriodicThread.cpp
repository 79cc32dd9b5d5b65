/*
 * Runs a function on its own thread; m_mutex guards m_stopping, and m_wake cuts the wait short
 * when the destructor sets it.
 */
#include "service/setup/PeriodicThread.h"

#include <utility>

namespace service {

PeriodicThread::PeriodicThread(std::chrono::milliseconds every, FirstPass first, std::function<void()> work)
    : m_every(every), m_work(std::move(work)), m_thread([this, first] { loop(first); }) {}

PeriodicThread::~PeriodicThread() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void PeriodicThread::loop(FirstPass first) {
  std::unique_lock lock(m_mutex);
  if (first == FirstPass::AfterInterval && m_wake.wait_for(lock, m_every, [this] { return m_stopping; })) return;
  while (!m_stopping) {
    // Unlocked while the work runs, so the destructor can set m_stopping during a pass; the loop
    // then ends after it.
    lock.unlock();
    m_work();
    lock.lock();
    m_wake.wait_for(lock, m_every, [this] { return m_stopping; });
  }
}

}  // namespace service
