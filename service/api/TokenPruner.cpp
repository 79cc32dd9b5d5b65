#include "service/api/TokenPruner.h"

#include <string>

#include "platform/core/Log.h"
#include "service/api/LoginThrottle.h"
#include "service/api/RegistrationThrottle.h"
#include "service/http/WallClock.h"

namespace service {

TokenPruner::TokenPruner(Store& store, std::chrono::milliseconds every)
    : m_store(store), m_every(every), m_thread([this] { loop(); }) {}

TokenPruner::~TokenPruner() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

std::int64_t TokenPruner::pruneOnce(Store& store) {
  const std::int64_t now = nowUtcMs();
  const std::int64_t removed = store.pruneTokens(now);
  // The longest window of any count: registrations per hour.
  static_assert(RegistrationThrottle::kWindowMs >= LoginThrottle::kNameWindowMs);
  store.pruneAttempts(now - RegistrationThrottle::kWindowMs);
  store.pruneLoginAddresses(now - LoginThrottle::kKnownAddressMs);
  return removed;
}

void TokenPruner::loop() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    lock.unlock();
    try {
      const std::int64_t removed = pruneOnce(m_store);
      if (removed > 0) platform::Log::info("removed " + std::to_string(removed) + " expired access tokens");
    } catch (const std::exception& e) {
      platform::Log::warning(std::string("cannot remove expired access tokens now: ") + e.what());
    }
    lock.lock();
    m_wake.wait_for(lock, m_every, [this] { return m_stopping; });
  }
}

}  // namespace service
