#include "platform/RunLoop.h"

#include <chrono>
#include <thread>

namespace platform {

std::uint64_t runLoop(Engine& engine, Frontend& frontend, const LoopOptions& options) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t ran = 0;
  auto next = Clock::now();
  const auto limitReached = [&] { return options.frames != 0 && ran >= options.frames; };

  while (!engine.quitRequested() && !limitReached()) {
    if (!frontend.pollEvents(engine)) break;
    if (!frontend.realtime()) {
      engine.setRenderer(frontend.renderer());
      engine.tick();
      ++ran;
      frontend.present();
      continue;
    }
    const auto tickLength = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / engine.targetFrameRate()));
    const auto now = Clock::now();
    if (now < next) {
      std::this_thread::sleep_for(next - now);
      continue;
    }
    int due = static_cast<int>((now - next) / tickLength) + 1;
    if (due > options.maxTicksPerDraw) {
      due = options.maxTicksPerDraw;
      next = now;  // drop the time we cannot catch up with
    }
    for (int i = 0; i < due && !engine.quitRequested() && !limitReached(); ++i) {
      // Only the last tick of a batch draws.
      engine.setRenderer(i + 1 == due ? frontend.renderer() : nullptr);
      engine.tick();
      ++ran;
      next += tickLength;
    }
    frontend.present();
  }
  engine.runQuitHooks();
  return ran;
}

}  // namespace platform
