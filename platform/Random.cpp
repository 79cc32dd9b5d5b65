/*
 * Keeps two Mersenne Twister generators as function-local statics, so each is built from entropy
 * on first use. Simulation draws go through simulation(), which also forgets the fresh seed;
 * outside draws never touch that stream or its seed. Both kinds share floatDraw and intDraw for
 * the range arithmetic.
 */
#include "platform/Random.h"

#include <random>

namespace platform {
namespace {

using Generator = std::mt19937_64;

struct Simulation {
  Generator generator{std::random_device{}()};
  std::optional<std::uint64_t> freshSeed;  // the seed, until the first draw after seeding
};

Simulation& simulationState() {
  static Simulation s;
  return s;
}

Generator& simulation() {
  Simulation& s = simulationState();
  // Cleared before the caller draws, so code that must not count as a draw uses simulationState()
  // instead.
  s.freshSeed.reset();
  return s.generator;
}

Generator& outside() {
  static Generator g{std::random_device{}()};
  return g;
}

// One seed gives two unrelated streams.
constexpr std::uint64_t kOutsideMix = 0x9E3779B97F4A7C15ULL;

float floatDraw(Generator& g, float a, float b) {
  // 24 random bits over 2^24 - 1 steps: exact in single precision, and both 0 and 1 can come up.
  constexpr std::uint64_t steps = (1u << 24) - 1;
  const float t = static_cast<float>(g() >> 40) / static_cast<float>(steps);
  const float v = a + (b - a) * t;
  // At t = 1 the sum a + (b - a) can round away from b, so b is returned itself.
  return t >= 1.0f ? b : v;
}

int intDraw(Generator& g, int a, int b) {
  if (b <= a) return a;
  // Widened before subtracting, since b - a can overflow int. With a = -2 and b = 3 the span is 5,
  // and r % 5 gives -2 to 2.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do {
    r = g();
  } while (r >= limit);
  return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

}  // namespace

void Random::swapState(State& other) {
  Simulation& sim = simulationState();
  std::swap(sim.generator, other.simulation);
  std::swap(sim.freshSeed, other.freshSeed);
  std::swap(outside(), other.outside);
}

void Random::seed(std::uint64_t s) {
  seedSimulation(s);
  outside().seed(s ^ kOutsideMix);
}

void Random::seedFromEntropy() {
  std::random_device rd;
  const auto draw = [&rd] { return (static_cast<std::uint64_t>(rd()) << 32) ^ rd(); };
  seedSimulation(draw());
  outside().seed(draw());
}

void Random::seedSimulation(std::uint64_t s) {
  Simulation& sim = simulationState();
  sim.generator.seed(s);
  sim.freshSeed = s;
}

std::optional<std::uint64_t> Random::freshSimulationSeed() { return simulationState().freshSeed; }

std::uint64_t Random::newRunSeed() { return outside()(); }

std::uint64_t Random::next() { return simulation()(); }

float Random::range(float a, float b) { return floatDraw(simulation(), a, b); }

// Even an empty range, which draws nothing, clears the fresh seed.
int Random::range(int a, int b) { return intDraw(simulation(), a, b); }

float Random::outsideRange(float a, float b) { return floatDraw(outside(), a, b); }

int Random::outsideRange(int a, int b) { return intDraw(outside(), a, b); }

}  // namespace platform
