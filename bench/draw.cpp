// CPU time to draw one frame of the game at 540 x 960 with the software renderer, beside a bare
// clear-and-present of the same surface. The scene is the game's own, mid-run under the built-in
// player: the planets with their glow, diamonds, the ball, the cycling background and the HUD.
#include <benchmark/benchmark.h>

#include <cstdio>

#ifdef ORBIT_HAVE_SDL
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "GameHarness.h"
#include "game/UIManager.h"
#include "platform/Input.h"
#include "platform/Ui.h"
#include "platform/sdl/Window.h"

namespace {

struct Drawn {
  int planets = 0, diamonds = 0, texts = 0;
};

Drawn countDrawn(const platform::Scene& scene) {
  Drawn d;
  for (const auto& o : scene.objects()) {
    if (!o->activeInHierarchy()) continue;
    if (const auto* image = o->getComponent<platform::Image>()) {
      d.planets += image->shape == platform::Shape::Disc && image->glow;
      d.diamonds += image->shape == platform::Shape::Diamond;
    }
    d.texts += o->getComponent<platform::Text>() != nullptr;
  }
  return d;
}

// The game a few seconds into a run, the ball in flight.
bench::Game& game() {
  static bench::Game g(11);
  static const bool ready = [] {
    g.engine.tick();
    g.engine.input().queuePress("start");
    for (int i = 0; i < 6000 && (countDrawn(g.engine.scene()).planets < 7 || !g.flying()); ++i) g.engine.tick();
    return true;
  }();
  (void)ready;
  return g;
}

void BM_DrawFrame(benchmark::State& state) {
  auto& g = game();
  platform::OffscreenView view(540, 960);
  for (auto _ : state) view.draw(g.engine.scene(), g.engine.debug());
  const Drawn d = countDrawn(g.engine.scene());
  state.counters["planets"] = d.planets;
  state.counters["diamonds"] = d.diamonds;
  state.counters["texts"] = d.texts;
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

// The frames that first show a moment's texts, drawn by a view that has drawn nothing yet: its first
// frame (the font face opens), the HUD's "New best!", the loss panel, the leaderboard's empty note.
// Wall time of each; the slowest is the hitch a player would see.
double g_slowestMomentMs = 0;
void BM_FirstFrameOfEachMoment(benchmark::State& state) {
  auto& g = game();
  UIManager& ui = *g.scene.ui;
  for (auto _ : state) {
    platform::OffscreenView view(540, 960);
    const auto timed = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      view.draw(g.engine.scene(), g.engine.debug());
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    const double first = timed();
    ui.newBestCheer->setActive(true);
    const double cheer = timed();
    ui.newBestCheer->setActive(false);
    ui.RestartMenu->setActive(true);
    const double loss = timed();
    ui.RestartMenu->setActive(false);
    state.counters["first_frame_ms"] = first;
    state.counters["new_best_ms"] = cheer;
    state.counters["loss_panel_ms"] = loss;
    g_slowestMomentMs = std::max({g_slowestMomentMs, first, cheer, loss});
  }
}
BENCHMARK(BM_FirstFrameOfEachMoment)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ClearAndPresent(benchmark::State& state) {
  platform::OffscreenView view(540, 960);
  for (auto _ : state) view.clearOnly();
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per iteration of each run, for the closing line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) cpuMs[r.benchmark_name()] = r.GetAdjustedCPUTime();  // in the run's unit (ms)
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpuMs;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto frame = reporter.cpuMs.find("BM_DrawFrame"), bare = reporter.cpuMs.find("BM_ClearAndPresent");
  if (frame != reporter.cpuMs.end() && bare != reporter.cpuMs.end() && bare->second > 0)
    std::printf("draw frame %.3f ms CPU, clear and present %.3f ms, ratio %.1f (target: a frame under 2 ms)\n", frame->second,
                bare->second, frame->second / bare->second);
  std::printf("slowest first frame of a moment (first frame, New best!, loss panel): %.1f ms wall (target: under 20 ms)\n",
              g_slowestMomentMs);
  benchmark::Shutdown();
  return 0;
}

#else

int main() {
  std::puts("bench_draw: this build has no SDL backend, nothing to draw");
  return 0;
}

#endif
