#pragma once
// The game's random draws, from two generators (below). Float draws include both ends; integer draws
// exclude the upper bound. Seeded from entropy unless a seed is given.
#include <cstdint>
#include <optional>
#include <random>

namespace platform {

// Two generators: the simulation's (the course, the planets, the diamonds), which a run seeds anew
// when it starts so that its course follows from its seed and inputs alone, and the one for draws
// outside it (a player name, an ad's fill, the runs' seeds), whose timing hangs on replies and videos.
class Random {
 public:
  // Both generators as they stand, for a second world that draws while it runs (a replay shown in the
  // game): swapped in, and out again, it leaves the game's draws as they would have been.
  struct State;
  static void swapState(State& other);
  // Seeds both generators (the outside one from a mix of s).
  static void seed(std::uint64_t s);
  static void seedFromEntropy();
  // Seeds the simulation's generator alone (a run's start).
  static void seedSimulation(std::uint64_t s);
  // A new seed for a run, from the outside generator.
  static std::uint64_t newRunSeed();
  // The seed of the simulation's generator while nothing has been drawn from it since it was
  // seeded, so that a run can keep the stream it would have had (--seed S gives the course it gave).
  static std::optional<std::uint64_t> freshSimulationSeed();
  // Draws outside the simulation, as range.
  static float outsideRange(float a, float b);
  static int outsideRange(int a, int b);
  // Uniform over [a, b], both ends possible.
  static float range(float a, float b);
  // Uniform over [a, b): b is never drawn. Returns a when b <= a.
  static int range(int a, int b);
  static std::uint64_t next();
};

struct Random::State {
  std::mt19937_64 simulation;
  std::optional<std::uint64_t> freshSeed;
  std::mt19937_64 outside;
};

}  // namespace platform
