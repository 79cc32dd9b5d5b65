/*
 * Runs a pruning pass at start and then periodically, clearing tokens, attempt counts and login
 * addresses by one reading of the clock. An exception in one step skips the later ones until the
 * next pass.
 */
#include "service/api/TokenPruner.h"

#include <string>

#include "platform/core/Log.h"
#include "service/api/LoginThrottle.h"
#include "service/api/RegistrationThrottle.h"
#include "service/http/WallClock.h"

namespace service {

TokenPruner::TokenPruner(Store& store, std::chrono::milliseconds every)
    : m_store(store), m_thread(every, PeriodicThread::FirstPass::AtStart, [this] { prune(); }) {}

std::int64_t TokenPruner::pruneOnce(Store& store) {
  const std::int64_t now = nowUtcMs();
  const std::int64_t removed = store.pruneTokens(now);
  // The longest window of any count: registrations per hour.
  static_assert(RegistrationThrottle::kWindowMs >= LoginThrottle::kNameWindowMs);
  // A cutoff nearer than this hour would drop registration counts still in force.
  store.pruneAttempts(now - RegistrationThrottle::kWindowMs);
  store.pruneLoginAddresses(now - LoginThrottle::kKnownAddressMs);
  return removed;
}

void TokenPruner::prune() {
  try {
    const std::int64_t removed = pruneOnce(m_store);
    if (removed > 0) platform::Log::info("removed " + std::to_string(removed) + " expired access tokens");
  } catch (const std::exception& e) {
    // Caught here, a store failure costs one pass and does not leave the thread's callback.
    platform::Log::warning(std::string("cannot remove expired access tokens now: ") + e.what());
  }
}

}  // namespace service
