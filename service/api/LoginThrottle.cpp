#include "service/api/LoginThrottle.h"

namespace service {

ReservedAttempt LoginThrottle::reserve(const std::string& address, const std::string& username,
                                       std::int64_t nowMs) const {
  // The name's length is bounded by the body limit; the keys cannot be confused, as an address holds no blank.
  std::vector<AttemptLimit> limits = {
      {"address " + address, m_limit, kAddressWindowMs},
      {"pair " + address + " " + username, m_limit, kNameWindowMs, kFirstDelayMs, kLongestDelayMs},
  };
  if (!m_store.knownLoginAddress(username, address, nowMs - kKnownAddressMs))
    limits.push_back({"user " + username, m_limit, kNameWindowMs, kFirstDelayMs, kLongestDelayMs});
  return ReservedAttempt(m_store, std::move(limits), nowMs);
}

void LoginThrottle::succeeded(ReservedAttempt& attempt, const std::string& address, const std::string& username,
                              std::int64_t nowMs) const {
  attempt.giveBack(nowMs);
  remember(address, username, nowMs);
}

void LoginThrottle::remember(const std::string& address, const std::string& username, std::int64_t nowMs) const {
  m_store.rememberLoginAddress(username, address, nowMs);
}

}  // namespace service
