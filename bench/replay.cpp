// The replay of a ten-minute session (36,000 ticks) as the service's verifier runs it: the game's scene
// built headless, the record's moves played at their ticks. Prints the milliseconds one replay takes on
// one core (Time; the target is at most 50) and the replays a core finishes per second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/tools/Replay.h"
#include "game/RunRecord.h"
#include "platform/core/Log.h"

namespace {

// Taps at a steady beat (climbs some planets and loses), a restart every twenty seconds.
RunRecord tenMinutes() {
  RunRecord r;
  r.seed = 0x5eed;
  r.lastTick = 36000 - 1;
  for (std::uint32_t t = 30; t < r.lastTick; t += 31) {
    r.steps.push_back({t, t % 1200 < 31 ? RunRecord::Move::Restart : RunRecord::Move::Release});
  }
  return r;
}

void BM_ReplayTenMinutes(benchmark::State& state) {
  platform::Log::setQuiet(true);
  const RunRecord record = RunRecord::decode(tenMinutes().encode());
  int height = 0;
  for (auto _ : state) height = app::replayRecord(record).height;
  state.counters["height"] = height;
  state.counters["replays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
