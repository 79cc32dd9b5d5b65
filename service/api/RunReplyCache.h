#pragma once
// The records of the best runs, as the watch route answers them. A stored run's record never changes, so
// an entry, found by the run's id, is never stale; the least recently used go once the records held pass
// a byte bound. Safe from any worker thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace service {

class RunReplyCache {
 public:
  explicit RunReplyCache(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

  std::optional<std::string> find(std::int64_t runId);
  // A record larger than the whole bound is not kept.
  void keep(std::int64_t runId, std::string record);
  std::size_t bytes() const;

 private:
  struct Entry {
    std::int64_t runId;
    std::string record;
  };
  const std::size_t m_maxBytes;
  mutable std::mutex m_mutex;
  std::list<Entry> m_entries;  // the most recently used first
  std::unordered_map<std::int64_t, std::list<Entry>::iterator> m_byId;
  std::size_t m_bytes = 0;
};

}  // namespace service
