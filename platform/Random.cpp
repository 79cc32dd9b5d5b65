#include "platform/Random.h"

#include <random>

namespace platform {
namespace {

std::mt19937_64& generator() {
  static std::mt19937_64 g{std::random_device{}()};
  return g;
}

}  // namespace

void Random::seed(std::uint64_t s) { generator().seed(s); }

void Random::seedFromEntropy() {
  std::random_device rd;
  generator().seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

std::uint64_t Random::next() { return generator()(); }

float Random::range(float a, float b) {
  // 24 random bits over 2^24 - 1 steps: exact in single precision, and both 0 and 1 can come up.
  constexpr std::uint64_t steps = (1u << 24) - 1;
  const float t = static_cast<float>(next() >> 40) / static_cast<float>(steps);
  const float v = a + (b - a) * t;
  return t >= 1.0f ? b : v;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do {
    r = next();
  } while (r >= limit);
  return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

}  // namespace platform
