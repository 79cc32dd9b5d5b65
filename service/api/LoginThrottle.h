#pragma once
// Limits failed logins per client address and per user name: past the limit within a minute, further
// logins from that address (or for that user) wait until the minute is over. The counts live in the
// store, so that several instances on one database limit together.
#include <cstdint>
#include <optional>
#include <string>

#include "service/store/Store.h"

namespace service {

class LoginThrottle {
 public:
  static constexpr std::int64_t kWindowMs = 60 * 1000;

  LoginThrottle(Store& store, int failuresPerMinute) : m_store(store), m_limit(failuresPerMinute) {}

  // Whole seconds until a login from address for username may be tried again; none when it may be now.
  std::optional<std::int64_t> retryAfterSeconds(const std::string& address, const std::string& username,
                                                std::int64_t nowMs) const;
  // Counts one failed login under both the address and the user name.
  void failed(const std::string& address, const std::string& username, std::int64_t nowMs) const;

 private:
  static std::string addressKey(const std::string& address) { return "address " + address; }
  static std::string userKey(const std::string& username) { return "user " + username; }

  Store& m_store;
  const int m_limit;
};

}  // namespace service
