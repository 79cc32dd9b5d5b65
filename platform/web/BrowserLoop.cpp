#include "platform/web/BrowserLoop.h"

#include <emscripten.h>

#include <memory>

extern "C" {
// web/library.js: a new picture was drawn (the page counts them, and takes down its loading note).
void orbit_frame_drawn(void);
}

namespace platform::web {
namespace {

struct BrowserLoop {
  BrowserLoop(Engine& e, Frontend& f, const LoopOptions& o, std::function<void(std::uint64_t)> end)
      : engine(e), pacer(e, f, o), onEnd(std::move(end)) {}
  Engine& engine;
  LoopPacer pacer;
  std::function<void(std::uint64_t)> onEnd;
};

std::unique_ptr<BrowserLoop>& theLoop() {
  static std::unique_ptr<BrowserLoop> loop;
  return loop;
}

void step(void*) {
  BrowserLoop& loop = *theLoop();
  const std::uint64_t before = loop.pacer.ticksRun();
  const bool more = loop.pacer.runDue();
  if (loop.pacer.ticksRun() != before) orbit_frame_drawn();
  if (more) return;
  emscripten_cancel_main_loop();
  loop.engine.runQuitHooks();
  if (loop.onEnd) loop.onEnd(loop.pacer.ticksRun());
}

}  // namespace

void runLoopInBrowser(Engine& engine, Frontend& frontend, const LoopOptions& options,
                      std::function<void(std::uint64_t)> onEnd) {
  LoopOptions paced = options;
  // A refresh comes about one tick apart, a little early or late: a tick due within a quarter of
  // its length runs now, so that each refresh shows a new picture instead of alternating none and
  // two. (Less than half a tick, so that a faster screen does not speed the game up.)
  paced.earlyBy = std::chrono::duration_cast<LoopPacer::Clock::duration>(
      std::chrono::duration<double>(0.25 / engine.targetFrameRate()));
  theLoop() = std::make_unique<BrowserLoop>(engine, frontend, paced, std::move(onEnd));
  emscripten_set_main_loop_arg(&step, nullptr, 0, 1);  // 0: on requestAnimationFrame
  __builtin_unreachable();
}

}  // namespace platform::web
