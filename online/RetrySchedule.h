#pragma once
// When the outbox tries the service again while it keeps failing: about 1 s after the first failed
// request in a row, doubling with each further one up to 5 minutes. Each wait is drawn from its
// upper quarter, so that installs that lost the service together do not come back in step, and no
// wait ever exceeds the cap.
#include <chrono>
#include <optional>
#include <random>

class RetrySchedule {
 public:
  static constexpr std::chrono::milliseconds kFirst{1000};
  static constexpr std::chrono::milliseconds kCap{5 * 60 * 1000};

  using Clock = std::chrono::steady_clock;

  // The wait after `failures` failed requests in a row (1 for the first), for a draw in [0, 1):
  // the doubled step capped at kCap, less up to a quarter of it.
  static std::chrono::milliseconds Delay(int failures, double draw);

  // A request failed at `now`: the next try is due one Delay later.
  void Failed(Clock::time_point now);
  // The service answered: the count starts again and nothing is due.
  void Answered();
  // Whether a try is due at `now`; a due try is taken (reported once).
  bool TakeDue(Clock::time_point now);

  int failures() const { return m_failures; }
  std::optional<Clock::time_point> due() const { return m_due; }

 private:
  int m_failures = 0;
  std::optional<Clock::time_point> m_due;
  // Its own generator, beside the game's two: how often the network fails must move neither the
  // simulation's draws nor the outside ones (names, ad fills), which a seed makes repeatable.
  std::minstd_rand m_jitter{std::random_device{}()};
};
