#pragma once
// Limits password guessing without handing attackers a way to lock owners out. Every login is counted
// before its password is checked, under:
// - its client address: past the limit within a minute, that address waits for the minute to end,
//   whatever name it tries;
// - its pair of user name and address: past the limit, that address is slowed on that name;
// - its user name, only when the address is a stranger to that name (no login for it from there lately):
//   past the limit, strangers are slowed by growing delays, never shut out for long.
// An owner logging in from an address the name knows is never held back by what other addresses do.
// A login that succeeds is given back; only failures remain counted. The counts live in the store, so that
// several instances on one database limit together.
#include <cstdint>
#include <string>

#include "service/api/ReservedAttempt.h"
#include "service/store/Store.h"

namespace service {

class LoginThrottle {
 public:
  static constexpr std::int64_t kAddressWindowMs = 60 * 1000;
  static constexpr std::int64_t kNameWindowMs = 15 * 60 * 1000;
  // Past the limit on a name: a second's wait after the last attempt, doubling up to a minute.
  static constexpr std::int64_t kFirstDelayMs = 1000;
  static constexpr std::int64_t kLongestDelayMs = 60 * 1000;
  // How long a successful login makes its address known to the name.
  static constexpr std::int64_t kKnownAddressMs = 90LL * 24 * 3600 * 1000;

  LoginThrottle(Store& store, int failuresPerMinute) : m_store(store), m_limit(failuresPerMinute) {}

  // Counts the attempt (or refuses it: see ReservedAttempt::granted) before the password is checked.
  ReservedAttempt reserve(const std::string& address, const std::string& username, std::int64_t nowMs) const;
  // The login succeeded: it was no failure, and the address is now known to the name.
  void succeeded(ReservedAttempt& attempt, const std::string& address, const std::string& username,
                 std::int64_t nowMs) const;
  // Makes address known to username (as a registration from there does).
  void remember(const std::string& address, const std::string& username, std::int64_t nowMs) const;

 private:
  Store& m_store;
  const int m_limit;
};

}  // namespace service
