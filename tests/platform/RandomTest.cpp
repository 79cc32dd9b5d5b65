/*
 * Draws from a seeded generator and checks which ends of a range can come up and that a seed
 * repeats its sequence. The generator is static state shared by the tests, so each test seeds it
 * first.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/Random.h"

using namespace platform;

TEST(Random, IntegerDrawsExcludeTheUpperBound) {
  Random::seed(7);
  std::set<int> seen;
  for (int i = 0; i < 20000; ++i) seen.insert(Random::range(60, 160));
  EXPECT_EQ(*seen.begin(), 60);
  EXPECT_EQ(*seen.rbegin(), 159);
  EXPECT_EQ(seen.size(), 100u);
  // An empty range gives back its lower bound.
  EXPECT_EQ(Random::range(5, 5), 5);
}

TEST(Random, FloatDrawsIncludeBothEnds) {
  // 2^24 equally likely steps: with enough draws both ends come up.
  Random::seed(11);
  bool low = false, high = false;
  // Each end is expected about 12 times in 200 million draws; the loop stops once both were seen.
  for (int i = 0; i < 200'000'000 && !(low && high); ++i) {
    const float v = Random::range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    low = low || v == 0.0f;
    high = high || v == 1.0f;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
  const float w = Random::range(150.0f, 200.0f);
  EXPECT_GE(w, 150.0f);
  EXPECT_LE(w, 200.0f);
}

TEST(Random, ASeedMakesTwoRunsIdentical) {
  auto run = [] {
    Random::seed(1234);
    std::vector<float> v;
    for (int i = 0; i < 100; ++i) v.push_back(Random::range(-100.0f, 100.0f) + static_cast<float>(Random::range(0, 10)));
    return v;
  };
  EXPECT_EQ(run(), run());
}
