#pragma once
// Limits registrations per client address within an hour: each one costs a password hash and a record,
// and the game registers once per install. Counted in the store before the hash, as logins are.
#include <cstdint>
#include <string>

#include "service/api/ReservedAttempt.h"
#include "service/store/Store.h"

namespace service {

class RegistrationThrottle {
 public:
  static constexpr std::int64_t kWindowMs = 60 * 60 * 1000;

  RegistrationThrottle(Store& store, int perHour) : m_store(store), m_limit(perHour) {}

  ReservedAttempt reserve(const std::string& address, std::int64_t nowMs) const {
    return ReservedAttempt(m_store, {{"register " + address, m_limit, kWindowMs}}, nowMs);
  }

 private:
  Store& m_store;
  const int m_limit;
};

}  // namespace service
