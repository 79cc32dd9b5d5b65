#include "service/http/ConnectionTable.h"

#include <vector>

namespace service {

ConnectionTable::Slot::Slot(Closer close) : m_close(std::move(close)), m_since(Clock::now().time_since_epoch().count()) {}

void ConnectionTable::Slot::set(Phase phase) {
  if (m_phase.load(std::memory_order_relaxed) == phase) return;
  m_since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  m_phase.store(phase, std::memory_order_relaxed);
}

ConnectionTable::ConnectionTable(int maxConnections) : m_max(static_cast<std::size_t>(maxConnections)) {}

std::shared_ptr<ConnectionTable::Slot> ConnectionTable::add(std::uint64_t id, Closer close) {
  std::shared_ptr<Slot> evicted;
  std::shared_ptr<Slot> slot(new Slot(std::move(close)));
  {
    const std::lock_guard lock(m_mutex);
    if (m_closed) return nullptr;
    if (m_entries.size() >= m_max) {
      // Heads before idle ones, the oldest of each first; a busy connection is never taken.
      auto victim = m_entries.end();
      auto rank = [](const Slot& s) { return std::make_pair(s.m_phase.load(std::memory_order_relaxed), s.m_since.load(std::memory_order_relaxed)); };
      for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second->m_phase.load(std::memory_order_relaxed) == Phase::Busy) continue;
        if (victim == m_entries.end() || rank(*it->second) < rank(*victim->second)) victim = it;
      }
      if (victim == m_entries.end()) return nullptr;
      evicted = std::move(victim->second);
      m_entries.erase(victim);
    }
    m_entries.emplace(id, slot);
  }
  if (evicted) evicted->m_close();
  return slot;
}

void ConnectionTable::remove(std::uint64_t id) {
  const std::lock_guard lock(m_mutex);
  m_entries.erase(id);
}

void ConnectionTable::closeAll() {
  std::vector<std::shared_ptr<Slot>> slots;
  {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    for (auto& [id, slot] : m_entries) slots.push_back(slot);
  }
  for (const auto& slot : slots) slot->m_close();
}

std::size_t ConnectionTable::size() const {
  const std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace service
