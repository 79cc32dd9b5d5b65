#pragma once
// The cases of bench_tick with the built-in player climbing: the median, 99th percentile and worst
// tick of play and the median of flight; the heap allocations per tick split by whether the tick
// starts a routine (a tap starts the collider routine, a landing the course generator), and the
// most allocations of one tick split by whether the tick sends a request (a job of the task
// queue). Included by tick.cpp, which counts the allocations and defines bench::allocations().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "GameHarness.h"
#include "online/JobExchange.h"

namespace bench {

// Plays until the climb is under way, so that pools, buffers and the planner are warm.
inline void warmUp(Game& g) {
  while (g.stats->landings < 40) g.engine.tick();
}

// The value below which the given share of v lies; sorts v.
inline double quantileOf(std::vector<double>& v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(index, v.size() - 1)];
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
  std::uint64_t maxQuietTick = 0, maxRequestTick = 0, requestTicks = 0;
  for (auto _ : state) {
    const std::uint64_t landings = g.stats->landings, taps = g.stats->taps;
    const std::uint64_t requests = HTTPTaskQueue::JobExchange::RequestsSent();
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
    if (HTTPTaskQueue::JobExchange::RequestsSent() != requests) {
      ++requestTicks;
      maxRequestTick = std::max(maxRequestTick, made);
    } else {
      maxQuietTick = std::max(maxQuietTick, made);
    }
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
  state.counters["p99_tick_us"] = quantileOf(all, 0.99);
  state.counters["max_tick_us"] = all.empty() ? 0 : all.back();
  state.counters["allocs_max_quiet_tick"] = static_cast<double>(maxQuietTick);
  state.counters["allocs_max_request_tick"] = static_cast<double>(maxRequestTick);
  state.counters["request_ticks"] = static_cast<double>(requestTicks);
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
