/*
 * Holds a count of failures in a row and at most one due time: Failed replaces that time, Answered
 * clears both, and TakeDue hands it out once.
 */
#include "online/RetrySchedule.h"

#include <algorithm>

std::chrono::milliseconds RetrySchedule::Delay(int failures, double draw) {
  // 2^9 s is past the cap already: the shift stays small whatever the count.
  const int doublings = std::clamp(failures - 1, 0, 9);
  // Five failures give 16 s; ten give 512 s, cut to 300 s, of which a draw of 0.5 keeps 262.5 s.
  const std::chrono::milliseconds step = std::min<std::chrono::milliseconds>(kFirst * (1LL << doublings), kCap);
  const double kept = 1.0 - 0.25 * std::clamp(draw, 0.0, 1.0);
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(step.count()) * kept));
}

void RetrySchedule::Failed(Clock::time_point now) {
  if (m_failures < 1000) ++m_failures;
  const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(m_jitter);
  m_due = now + Delay(m_failures, draw);
}

void RetrySchedule::Answered() {
  m_failures = 0;
  m_due.reset();
}

bool RetrySchedule::TakeDue(Clock::time_point now) {
  if (!m_due || now < *m_due) return false;
  m_due.reset();
  return true;
}
