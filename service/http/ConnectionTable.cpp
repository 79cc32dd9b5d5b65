/*
 * Keeps a closer and an idle mark for each open connection, all under one mutex. setIdle() stamps
 * the time that add() compares when the table is full. Closers run outside the mutex, so one that
 * calls back into the table cannot deadlock.
 */
#include "service/http/ConnectionTable.h"

#include <vector>

namespace service {

ConnectionTable::ConnectionTable(int maxConnections) : m_max(static_cast<std::size_t>(maxConnections)) {}

bool ConnectionTable::add(std::uint64_t id, Closer close) {
  Closer evicted;
  {
    const std::lock_guard lock(m_mutex);
    if (m_closed) return false;
    if (m_entries.size() >= m_max) {
      auto oldest = m_entries.end();
      // With idleSince at 10 s and 40 s, the entry from 10 s goes; busy entries are skipped, so no
      // running request is cut off.
      for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.idle && (oldest == m_entries.end() || it->second.idleSince < oldest->second.idleSince))
          oldest = it;
      if (oldest == m_entries.end()) return false;
      evicted = std::move(oldest->second.close);
      m_entries.erase(oldest);
    }
    m_entries[id] = Entry{std::move(close), true, Clock::now()};
  }
  if (evicted) evicted();
  return true;
}

void ConnectionTable::remove(std::uint64_t id) {
  const std::lock_guard lock(m_mutex);
  m_entries.erase(id);
}

void ConnectionTable::setIdle(std::uint64_t id, bool idle) {
  const std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(id);
  if (it == m_entries.end()) return;
  it->second.idle = idle;
  if (idle) it->second.idleSince = Clock::now();
}

void ConnectionTable::closeAll() {
  std::vector<Closer> closers;
  {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    // Closers are copied and the entries stay, so from here size() falls only as remove() is
    // called.
    for (auto& [id, entry] : m_entries) closers.push_back(entry.close);
  }
  for (const Closer& close : closers) close();
}

std::size_t ConnectionTable::size() const {
  const std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace service
