// The replay of a ten-minute session (36,000 ticks) as the service's verifier runs it: the game's scene
// built headless, the record's moves played at their ticks. The record is the built-in player's,
// climbing the whole ten minutes (a landing every second or so, a planet made for each), as a good
// player's upload is. Prints the milliseconds one replay takes on one core (Time and CPU; the target
// is at most 50), the replays a core finishes per second, and the height the record proves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "GameHarness.h"
#include "app/tools/Replay.h"
#include "game/RunRecord.h"
#include "platform/core/Config.h"

namespace {

constexpr std::uint32_t kTicks = 36000;

// Ten minutes of the built-in player, recorded as the game records a session.
RunRecord climbingTenMinutes() {
  platform::Config::setCurrent(platform::Config::fromText("[ads]\nfill_rate = 0\n", "ORBIT_HOP_BENCH_UNUSED_"));
  bench::Game game(0x5eed);
  const RunRecorder& recorder = GameManager::Instance->runRecorder;
  for (std::uint32_t ticks = 0; !recorder.recording() || recorder.tickNow() < kTicks - 1; ++ticks) {
    if (ticks > 2 * kTicks) {
      std::fprintf(stderr, "bench_replay: the built-in player never started a run\n");
      std::exit(1);
    }
    game.engine.tick();
  }
  return RunRecord::decode(recorder.encodedUpToNow());
}

const RunRecord& record() {
  static const RunRecord r = climbingTenMinutes();
  return r;
}

void BM_ReplayTenMinutesClimbing(benchmark::State& state) {
  platform::Log::setQuiet(true);
  const RunRecord& r = record();
  int height = 0;
  for (auto _ : state) height = app::replayRecord(r).height;
  std::size_t taps = 0;
  for (const RunRecord::Step& s : r.steps) taps += s.move == RunRecord::Move::Release;
  state.counters["ticks"] = r.lastTick + 1;
  state.counters["taps"] = static_cast<double>(taps);
  state.counters["height"] = height;
  state.counters["replays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayTenMinutesClimbing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
