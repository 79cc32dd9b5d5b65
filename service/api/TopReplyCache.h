#pragma once
// The leaderboard read (score descending from the top, twelve rows or fewer) is the hottest request of
// the game. Its reply is kept prepared, and dropped only by a write that can change the top twelve: one
// to a record in them, or one whose score reaches the twelfth. With a lifetime, a prepared reply also
// goes stale after that long, for stores that other instances write to as well.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/store/UserRecord.h"

namespace service {

class TopReplyCache {
 public:
  static constexpr int kRows = 12;
  using Loader = std::function<std::vector<UserRecord>(const UserQuery&)>;
  using Clock = std::chrono::steady_clock;

  // A zero lifetime keeps a prepared reply until a write changes the top.
  explicit TopReplyCache(std::chrono::milliseconds lifetime);

  // Whether the query is one served from here.
  static bool serves(const UserQuery& query);
  // The reply body for a query that serves() accepts; load reads the top rows from the store when the
  // prepared ones are missing or stale.
  std::string reply(const UserQuery& query, const Loader& load);
  // The prepared body when there is a fresh one, without going to the store.
  std::optional<std::string> prepared(const UserQuery& query);

  // After a write has been committed: the record as now stored, or the id of one deleted.
  void written(const UserRecord& record);
  void removed(const std::string& id);

 private:
  bool touchesTopLocked(const std::string& id, const std::optional<std::int64_t>& score) const;
  void dropLocked();
  // The body for that limit when the prepared rows are fresh (a stale set is dropped).
  std::optional<std::string> preparedLocked(std::size_t limit);

  const std::chrono::milliseconds m_lifetime;
  std::mutex m_mutex;
  std::uint64_t m_generation = 0;  // counts the drops; a load begun before one is not kept
  bool m_valid = false;
  Clock::time_point m_loadedAt;
  std::vector<UserRecord> m_rows;
  std::vector<std::optional<std::string>> m_bodies;  // by limit, made on first use
};

}  // namespace service
