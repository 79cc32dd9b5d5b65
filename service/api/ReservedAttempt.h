#pragma once
// One attempt (a login, a registration) counted in the store before its password is hashed, so that
// attempts made at once cannot together pass a limit: each is counted or refused in one atomic step.
// An attempt that turns out not to count (a login that succeeded, one the hashing pool had no room for)
// is given back.
#include <cstdint>
#include <optional>
#include <vector>

#include "service/store/AttemptLimit.h"
#include "service/store/Store.h"

namespace service {

class ReservedAttempt {
 public:
  // Counts the attempt under every limit, or under none when one of them refuses it.
  ReservedAttempt(Store& store, std::vector<AttemptLimit> limits, std::int64_t nowMs);

  bool granted() const { return !m_refusedUntilMs; }
  // For a refused attempt: whole seconds until it may be made, rounded up (never an invitation to come
  // back early), at least 1.
  std::int64_t retryAfterSeconds(std::int64_t nowMs) const;
  // Takes a granted attempt off the counts again; once.
  void giveBack(std::int64_t nowMs);

 private:
  Store& m_store;
  std::vector<AttemptLimit> m_limits;
  std::optional<std::int64_t> m_refusedUntilMs;
  bool m_givenBack = false;
};

}  // namespace service
