#pragma once
// The cases of bench_tick with the built-in player climbing: the median tick of play and of
// flight, and the heap allocations per tick split by whether the tick starts a routine (a tap
// starts the collider routine, a landing the course generator). Included by tick.cpp, which
// counts the allocations and defines bench::allocations().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "GameHarness.h"

namespace bench {

// Plays until the climb is under way, so that pools, buffers and the planner are warm.
inline void warmUp(Game& g) {
  while (g.stats->landings < 40) g.engine.tick();
}

inline double medianOf(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline void BM_TickBotPlaying(benchmark::State& state) {
  Game g(42);
  warmUp(g);
  std::vector<double> all, flying;
  all.reserve(1 << 20);
  flying.reserve(1 << 20);
  std::uint64_t quiet = 0, quietAllocs = 0, quietAllocating = 0, routine = 0, routineAllocs = 0;
  for (auto _ : state) {
    const std::uint64_t landings = g.stats->landings, taps = g.stats->taps;
    const bool circling = g.ball().target() != nullptr, inFlight = g.flying();
    const std::uint64_t before = allocations();
    const auto t0 = std::chrono::steady_clock::now();
    g.engine.tick();
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint64_t made = allocations() - before;
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    if (all.size() < all.capacity()) all.push_back(us);
    if (inFlight && flying.size() < flying.capacity()) flying.push_back(us);
    // The tap queued last tick is consumed in this one; a landing starts the course generator.
    const bool startsRoutine = g.stats->landings != landings || g.stats->taps != taps ||
                               circling != (g.ball().target() != nullptr);
    if (startsRoutine) {
      ++routine;
      routineAllocs += made;
    } else {
      ++quiet;
      quietAllocs += made;
      quietAllocating += made != 0;
    }
  }
  state.counters["median_tick_us"] = medianOf(all);
  state.counters["median_flying_tick_us"] = medianOf(flying);
  state.counters["flying_share"] = static_cast<double>(flying.size()) / static_cast<double>(std::max<std::size_t>(1, all.size()));
  state.counters["allocs_per_steady_tick"] = quiet ? static_cast<double>(quietAllocs) / static_cast<double>(quiet) : 0;
  state.counters["steady_ticks_allocating"] = static_cast<double>(quietAllocating);
  state.counters["steady_ticks"] = static_cast<double>(quiet);
  state.counters["allocs_per_routine_tick"] = routine ? static_cast<double>(routineAllocs) / static_cast<double>(routine) : 0;
  state.counters["landings"] = static_cast<double>(g.stats->landings);
}
BENCHMARK(BM_TickBotPlaying)->Iterations(30000);

}  // namespace bench
