// One million ticks of the built-in player on the real game: resident memory at the start and at
// the end (flat if the pools and the planet bound hold), landings and losses, and what the
// playfield holds at the end.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "GameHarness.h"
#include "platform/Physics.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/circleDiamond.h"

std::uint64_t bench::allocations() { return 0; }

namespace {

constexpr std::uint64_t kTicks = 1000000;

void BM_Soak(benchmark::State& state) {
  for (auto _ : state) {
    bench::Game g(7, {.tallyFirstOrbits = true});  // the tap moments' shares below
    for (int i = 0; i < 600; ++i) g.engine.tick();  // the first climb under way
    const long startKb = bench::residentKb();
    std::size_t peakObjects = 0;
    for (std::uint64_t i = 600; i < kTicks; ++i) {
      g.engine.tick();
      if (i % 10000 == 0) peakObjects = std::max(peakObjects, g.engine.scene().objects().size());
    }
    const long endKb = bench::residentKb();
    std::size_t activeDiamonds = 0;
    for (const auto& o : g.engine.scene().objects())
      if (o->activeInHierarchy() && o->getComponent<circleDiamond>()) ++activeDiamonds;
    state.counters["rss_start_kb"] = static_cast<double>(startKb);
    state.counters["rss_end_kb"] = static_cast<double>(endKb);
    state.counters["landings"] = static_cast<double>(g.stats->landings);
    state.counters["losses"] = static_cast<double>(g.stats->losses);
    state.counters["scene_objects_end"] = static_cast<double>(g.engine.scene().objects().size());
    state.counters["scene_objects_peak"] = static_cast<double>(peakObjects);
    state.counters["active_diamonds_end"] = static_cast<double>(activeDiamonds);
    state.counters["diamond_queue_end"] = static_cast<double>(DiamondSpawner::Instance().Count());
    const double releases = static_cast<double>(g.stats->releasesLanding + g.stats->releasesLost +
                                                g.stats->releasesElsewhere + g.stats->releasesUnfinished);
    state.counters["tap_moments_landing_share"] = static_cast<double>(g.stats->releasesLanding) / releases;
    state.counters["tap_moments_lost_share"] = static_cast<double>(g.stats->releasesLost) / releases;
    state.counters["tap_moments_elsewhere_share"] = static_cast<double>(g.stats->releasesElsewhere) / releases;
    // The player's own counts, whole, so that two builds can be held against each other exactly.
    state.counters["taps"] = static_cast<double>(g.stats->taps);
    state.counters["plans"] = static_cast<double>(g.stats->plans);
    state.counters["misses"] = static_cast<double>(g.stats->misses);
    std::printf("soak: releases of first orbits: %llu landing, %llu lost, %llu elsewhere, %llu unfinished\n",
                static_cast<unsigned long long>(g.stats->releasesLanding),
                static_cast<unsigned long long>(g.stats->releasesLost),
                static_cast<unsigned long long>(g.stats->releasesElsewhere),
                static_cast<unsigned long long>(g.stats->releasesUnfinished));
    std::printf("soak: %llu ticks, rss %ld kB -> %ld kB, %llu landings, %llu losses, %llu searches without a release\n",
                static_cast<unsigned long long>(kTicks), startKb, endKb,
                static_cast<unsigned long long>(g.stats->landings), static_cast<unsigned long long>(g.stats->losses),
                static_cast<unsigned long long>(g.stats->misses));
  }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
