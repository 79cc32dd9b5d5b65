// The outbox's retry schedule as a function of the failures in a row and the jitter's draw.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "online/RetrySchedule.h"

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(RetrySchedule, TheWaitDoublesFromOneSecondToFiveMinutesAndJitterOnlyShortensIt) {
  struct Case {
    int failures;
    milliseconds step;  // the wait before jitter
  };
  const Case cases[] = {{1, 1s}, {2, 2s}, {3, 4s}, {4, 8s}, {8, 128s}, {9, 256s}, {10, 5min},
                        {11, 5min}, {64, 5min}, {1000000, 5min}, {0, 1s}, {-3, 1s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    EXPECT_EQ(RetrySchedule::Delay(c.failures, 0.0), c.step);
    // The jitter takes at most a quarter off, never adds: the cap holds for every draw.
    EXPECT_EQ(RetrySchedule::Delay(c.failures, 0.5), c.step * 7 / 8);
    const milliseconds shortest = RetrySchedule::Delay(c.failures, 0.999999);
    EXPECT_GE(shortest, c.step * 3 / 4);
    EXPECT_LT(shortest, c.step);
  }
  // Draws outside [0, 1) are held to it.
  EXPECT_EQ(RetrySchedule::Delay(12, -1.0), 5min);
  EXPECT_EQ(RetrySchedule::Delay(12, 7.0), milliseconds(5min) * 3 / 4);
}

TEST(RetrySchedule, EachFailureMovesTheNextTryOnWithinItsBoundsAndAnAnswerStartsAgain) {
  RetrySchedule schedule;
  const auto now = RetrySchedule::Clock::now();
  EXPECT_FALSE(schedule.due());
  EXPECT_FALSE(schedule.TakeDue(now + 24h));

  std::set<long long> waitsAtTheCap;
  for (int failure = 1; failure <= 30; ++failure) {
    schedule.Failed(now);
    ASSERT_EQ(schedule.failures(), failure);
    ASSERT_TRUE(schedule.due());
    const milliseconds step = RetrySchedule::Delay(failure, 0.0);
    const auto wait = std::chrono::duration_cast<milliseconds>(*schedule.due() - now);
    EXPECT_LE(wait, step);
    EXPECT_GE(wait, step * 3 / 4 - 1ms);
    if (step == RetrySchedule::kCap) waitsAtTheCap.insert(wait.count());
  }
  // Twenty-one draws at the cap: installs that failed together do not come back in step.
  EXPECT_GT(waitsAtTheCap.size(), 1u);

  // Due once, at or after its time.
  const auto due = *schedule.due();
  EXPECT_FALSE(schedule.TakeDue(due - 1ms));
  EXPECT_TRUE(schedule.TakeDue(due));
  EXPECT_FALSE(schedule.TakeDue(due + 1h));

  schedule.Failed(now);
  schedule.Answered();
  EXPECT_EQ(schedule.failures(), 0);
  EXPECT_FALSE(schedule.due());
  schedule.Failed(now);
  EXPECT_LE(*schedule.due() - now, 1s) << "after an answer the schedule starts from one second again";
}
