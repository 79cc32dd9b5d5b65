/*
 * Counts an attempt in the store on construction and keeps its limits, so that giving it back
 * releases the same ones.
 */
#include "service/api/ReservedAttempt.h"

#include <algorithm>

namespace service {

ReservedAttempt::ReservedAttempt(Store& store, std::vector<AttemptLimit> limits, std::int64_t nowMs)
    : m_store(store), m_limits(std::move(limits)), m_refusedUntilMs(m_store.reserveAttempt(m_limits, nowMs)) {}

std::int64_t ReservedAttempt::retryAfterSeconds(std::int64_t nowMs) const {
  const std::int64_t waitMs = m_refusedUntilMs.value_or(nowMs) - nowMs;
  // Adding 999 rounds up: 1,001 ms gives 2 seconds, and a wait already over gives 1.
  return std::max<std::int64_t>(1, (waitMs + 999) / 1000);
}

void ReservedAttempt::giveBack(std::int64_t nowMs) {
  if (!granted() || m_givenBack) return;
  m_givenBack = true;
  m_store.releaseAttempt(m_limits, nowMs);
}

}  // namespace service
