// Ticks of the headless game scene in steady play: the ball circling, seven planets (some moving),
// seven diamonds circling them, the menus and the HUD alive. Reports the median tick and the heap
// allocations per tick, counted by the global operator new replaced below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app/scene/GameScene.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/StellaSpawner.h"
#include "playfield/circleDiamond.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}

// The replacements pair malloc with free; GCC cannot see that through the inlined operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The library's temporary buffers (stable_partition, stable_sort) come through the nothrow forms.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The scene of a run under way, ticked until nothing is being made any more.
struct SteadyGame {
  std::unique_ptr<platform::Prefs> prefs;
  std::unique_ptr<platform::Engine> engine;
  app::GameScene scene;

  SteadyGame() {
    platform::Log::setQuiet(true);
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_BENCH_UNSET_"));
    platform::Random::seed(11);
    prefs = std::make_unique<platform::Prefs>("/nonexistent/orbit-hop-bench/prefs");
    platform::Prefs::setCurrent(prefs.get());
    engine = std::make_unique<platform::Engine>();
    scene = app::buildGame(*engine);
    engine->tick();
    engine->input().queuePress("start");
    engine->tick();
    GameManager& gm = *scene.gameManager;
    // Climb until the spawner holds its seven planets; each landing far above asks for one more.
    while (StellaSpawner::Instance().Count() < StellaSpawner::Bound) {
      gm.activeStella = gm.lastOne()->ref();
      gm.UpdateHighScore();
      engine->tick();
    }
    // Seven diamonds, one over each planet.
    DiamondSpawner::Instance().Clean();
    for (const auto& planet : StellaSpawner::Instance().Handed()) {
      platform::GameObject& d = DiamondSpawner::Instance().Add();
      d.localPosition = planet->localPosition + platform::Vec3{0, 120, 0};
      d.getComponent<circleDiamond>()->SetTarget(*planet.get());
    }
    // Long enough for every start-up, the house video and the camera glide to be over.
    for (int i = 0; i < 3000; ++i) engine->tick();
  }
  ~SteadyGame() {
    engine.reset();
    platform::Prefs::setCurrent(nullptr);
  }
};

void BM_SteadyTick(benchmark::State& state) {
  SteadyGame game;
  std::vector<double> micros;
  micros.reserve(1 << 20);
  std::size_t allocations = 0, ticks = 0;
  for (auto _ : state) {
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    const auto t0 = std::chrono::steady_clock::now();
    game.engine->tick();
    const auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++ticks;
    if (micros.size() < micros.capacity()) micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_tick_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
  state.counters["allocs_per_tick"] = ticks ? static_cast<double>(allocations) / static_cast<double>(ticks) : 0;
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  std::size_t objects = 0;
  for (const auto& o : game.engine->scene().objects()) objects += o->activeInHierarchy();
  state.counters["active_objects"] = static_cast<double>(objects);
  state.counters["objects"] = static_cast<double>(game.engine->scene().objects().size());
  state.counters["planets"] = static_cast<double>(StellaSpawner::Instance().Count());
  state.counters["diamonds"] = static_cast<double>(DiamondSpawner::Instance().Count());
}
BENCHMARK(BM_SteadyTick)->MinTime(1.0);

}  // namespace

#include "TickBotCases.h"  // the cases with the built-in player climbing
std::uint64_t bench::allocations() { return g_allocations.load(std::memory_order_relaxed); }

BENCHMARK_MAIN();
