/*
 * Keeps records in a list ordered by use, with a map from run id to list position; one mutex
 * guards both and the byte count.
 */
#include "service/api/RunReplyCache.h"

namespace service {

std::optional<std::string> RunReplyCache::find(std::int64_t runId) {
  const std::lock_guard lock(m_mutex);
  const auto it = m_byId.find(runId);
  if (it == m_byId.end()) return std::nullopt;
  // Splicing moves the node without copying it, so the iterator in the map stays valid.
  m_entries.splice(m_entries.begin(), m_entries, it->second);
  return it->second->record;
}

void RunReplyCache::keep(std::int64_t runId, std::string record) {
  if (record.size() > m_maxBytes) return;
  const std::lock_guard lock(m_mutex);
  if (m_byId.count(runId) != 0) return;
  m_bytes += record.size();
  m_entries.push_front({runId, std::move(record)});
  m_byId[runId] = m_entries.begin();
  // The new record fits the bound by itself, so the loop ends before reaching it.
  while (m_bytes > m_maxBytes) {
    const Entry& last = m_entries.back();
    m_bytes -= last.record.size();
    m_byId.erase(last.runId);
    m_entries.pop_back();
  }
}

std::size_t RunReplyCache::bytes() const {
  const std::lock_guard lock(m_mutex);
  return m_bytes;
}

}  // namespace service
