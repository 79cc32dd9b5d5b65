#include "service/setup/MemoryReturn.h"

#include <malloc.h>

namespace service {

void MemoryReturn::boundArenas(int arenas) { mallopt(M_ARENA_MAX, arenas); }

MemoryReturn::MemoryReturn(std::chrono::milliseconds every) : m_every(every), m_thread([this] { loop(); }) {}

MemoryReturn::~MemoryReturn() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void MemoryReturn::loop() {
  std::unique_lock lock(m_mutex);
  while (!m_wake.wait_for(lock, m_every, [this] { return m_stopping; })) {
    lock.unlock();
    // Free pages inside every arena go back too, not only the top of the main heap.
    malloc_trim(0);
    lock.lock();
  }
}

}  // namespace service
