#pragma once
// Removes expired access tokens (one row is left behind by every launch of the game), the closed windows
// of counted attempts and the login addresses no longer known, at start-up and then every hour, on a
// thread of its own, which stops at once when it is destroyed (a prune under way finishes first).
#include <chrono>
#include <cstdint>

#include "service/setup/PeriodicThread.h"
#include "service/store/Store.h"

namespace service {

class TokenPruner {
 public:
  explicit TokenPruner(Store& store, std::chrono::milliseconds every = std::chrono::hours(1));
  // One pass now; returns the tokens removed. Throws what the store throws.
  static std::int64_t pruneOnce(Store& store);

 private:
  void prune();

  Store& m_store;
  PeriodicThread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
