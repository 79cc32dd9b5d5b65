#pragma once
// Removes expired access tokens (one row is left behind by every launch of the game), the closed windows
// of counted attempts and the login addresses no longer known, at start-up and then every hour, on a
// thread of its own.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "service/store/Store.h"

namespace service {

class TokenPruner {
 public:
  explicit TokenPruner(Store& store, std::chrono::milliseconds every = std::chrono::hours(1));
  ~TokenPruner();  // stops at once; a prune under way finishes first
  TokenPruner(const TokenPruner&) = delete;
  TokenPruner& operator=(const TokenPruner&) = delete;

  // One pass now; returns the tokens removed. Throws what the store throws.
  static std::int64_t pruneOnce(Store& store);

 private:
  void loop();

  Store& m_store;
  const std::chrono::milliseconds m_every;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
