/*
 * Computes attempt limits without storing anything: the other methods first pass the stored count
 * through current(), so an expired window counts as empty, and the caller keeps the returned
 * count.
 */
#include "service/store/AttemptLimit.h"

#include <algorithm>

namespace service {

AttemptCount AttemptLimit::current(const AttemptCount& stored, std::int64_t nowMs) const {
  // A window exactly windowMs old is already closed.
  if (stored.attempts == 0 || stored.windowStartMs <= nowMs - windowMs) return AttemptCount{nowMs, 0, 0};
  return stored;
}

std::int64_t AttemptLimit::nextAllowedMs(const AttemptCount& stored, std::int64_t nowMs) const {
  const AttemptCount c = current(stored, nowMs);
  if (c.attempts < allowed) return nowMs;
  const std::int64_t windowEnd = c.windowStartMs + windowMs;
  if (delayMs <= 0) return windowEnd;
  // Doubling from delayMs for every attempt past the allowed ones; the shift is bounded before it overflows.
  const std::int64_t doublings = std::min<std::int64_t>(c.attempts - allowed, 20);
  // With allowed = 5 and delayMs = 1000, 5 counted attempts give 1000 ms and 7 give 4000, unless
  // maxDelayMs is lower.
  const std::int64_t delay = std::min(maxDelayMs, delayMs << doublings);
  return std::min(windowEnd, c.lastMs + delay);
}

AttemptCount AttemptLimit::with(const AttemptCount& stored, std::int64_t nowMs) const {
  AttemptCount c = current(stored, nowMs);
  ++c.attempts;
  c.lastMs = nowMs;
  return c;
}

AttemptCount AttemptLimit::without(const AttemptCount& stored, std::int64_t nowMs) const {
  AttemptCount c = current(stored, nowMs);
  if (c.attempts > 0) --c.attempts;
  return c;
}

}  // namespace service
