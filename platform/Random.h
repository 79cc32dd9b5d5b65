#pragma once
// The one random generator of the game. Float draws include both ends; integer draws exclude the
// upper bound. Seeded from entropy unless a seed is given.
#include <cstdint>

namespace platform {

class Random {
 public:
  static void seed(std::uint64_t s);
  static void seedFromEntropy();
  // Uniform over [a, b], both ends possible.
  static float range(float a, float b);
  // Uniform over [a, b): b is never drawn. Returns a when b <= a.
  static int range(int a, int b);
  static std::uint64_t next();
};

}  // namespace platform
