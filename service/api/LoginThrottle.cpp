#include "service/api/LoginThrottle.h"

#include <algorithm>

namespace service {

std::optional<std::int64_t> LoginThrottle::retryAfterSeconds(const std::string& address, const std::string& username,
                                                             std::int64_t nowMs) const {
  std::optional<std::int64_t> waitMs;
  for (const std::string& key : {addressKey(address), userKey(username)}) {
    const FailureWindow window = m_store.loginFailures(key, nowMs, kWindowMs);
    if (window.failures < m_limit) continue;
    const std::int64_t left = window.startMs + kWindowMs - nowMs;
    waitMs = std::max(waitMs.value_or(0), left);
  }
  if (!waitMs) return std::nullopt;
  return std::max<std::int64_t>(1, (*waitMs + 999) / 1000);  // rounded up: never an invitation to come back early
}

void LoginThrottle::failed(const std::string& address, const std::string& username, std::int64_t nowMs) const {
  m_store.countLoginFailure(addressKey(address), nowMs, kWindowMs);
  m_store.countLoginFailure(userKey(username), nowMs, kWindowMs);
}

}  // namespace service
