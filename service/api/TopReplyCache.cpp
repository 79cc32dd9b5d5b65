/*
 * Keeps the rows of the top query and the JSON text made from them, so repeated reads skip both
 * the store and the serialisation. reply() answers from the prepared text, or loads outside the
 * lock and keeps the rows only if no drop came in between. written() and removed() cause those
 * drops. The methods ending in Locked expect the caller to hold m_mutex.
 */
#include "service/api/TopReplyCache.h"

#include <nlohmann/json.hpp>

#include "service/api/UserJson.h"

namespace service {
namespace {

std::string bodyOf(const std::vector<UserRecord>& rows, std::size_t limit) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < rows.size() && i < limit; ++i) out.push_back(UserJson::record(rows[i]));
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

TopReplyCache::TopReplyCache(std::chrono::milliseconds lifetime) : m_lifetime(lifetime) {}

bool TopReplyCache::serves(const UserQuery& query) {
  return query.order == OrderKey::Score && query.descending && query.skip == 0 && query.limit >= 1 &&
         query.limit <= kRows;
}

std::string TopReplyCache::reply(const UserQuery& query, const Loader& load) {
  const auto limit = static_cast<std::size_t>(query.limit);
  std::uint64_t generation = 0;
  {
    const std::lock_guard lock(m_mutex);
    if (auto body = preparedLocked(limit)) return std::move(*body);
    generation = m_generation;
  }
  UserQuery top = query;
  // Loads twelve rows whatever was asked, so that one load can serve later queries with another
  // limit.
  top.limit = kRows;
  std::vector<UserRecord> rows = load(top);
  std::string body = bodyOf(rows, limit);
  const std::lock_guard lock(m_mutex);
  // A write during the load has advanced m_generation, so these rows may predate it and answer
  // this caller only. If m_valid is already set, another thread has stored its load first.
  if (!m_valid && generation == m_generation) {
    m_rows = std::move(rows);
    // One slot more than kRows lets a limit of 1 to 12 be the index itself.
    m_bodies.assign(kRows + 1, std::nullopt);
    m_bodies[limit] = body;
    m_loadedAt = Clock::now();
    m_valid = true;
  }
  return body;
}

std::optional<std::string> TopReplyCache::prepared(const UserQuery& query) {
  const std::lock_guard lock(m_mutex);
  return preparedLocked(static_cast<std::size_t>(query.limit));
}

std::optional<std::string> TopReplyCache::preparedLocked(std::size_t limit) {
  if (m_valid && m_lifetime.count() > 0 && Clock::now() - m_loadedAt >= m_lifetime) dropLocked();
  if (!m_valid) return std::nullopt;
  auto& body = m_bodies[limit];
  if (!body) body = bodyOf(m_rows, limit);
  return body;
}

void TopReplyCache::written(const UserRecord& record) {
  const std::lock_guard lock(m_mutex);
  if (touchesTopLocked(record.id, record.score)) dropLocked();
}

void TopReplyCache::removed(const std::string& id) {
  const std::lock_guard lock(m_mutex);
  if (touchesTopLocked(id, std::nullopt)) dropLocked();
}

bool TopReplyCache::touchesTopLocked(const std::string& id, const std::optional<std::int64_t>& score) const {
  // With nothing prepared the answer is still true: the drop then advances m_generation, which
  // stops a load in progress from keeping rows read before this write. With fewer than twelve
  // rows, a record with a low score or none can still enter.
  if (!m_valid || m_rows.size() < static_cast<std::size_t>(kRows)) return true;
  for (const UserRecord& row : m_rows)
    if (row.id == id) return true;
  // Ties with the twelfth may sort before it; a score without a value sorts last.
  const std::optional<std::int64_t>& lowest = m_rows.back().score;
  return score && (!lowest || *score >= *lowest);
}

void TopReplyCache::dropLocked() {
  m_valid = false;
  ++m_generation;
}

}  // namespace service
