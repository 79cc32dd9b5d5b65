#include "platform/web/BrowserLoop.h"

#include <emscripten.h>

#include <memory>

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
  if (loop.pacer.runDue()) return;
  emscripten_cancel_main_loop();
  loop.engine.runQuitHooks();
  if (loop.onEnd) loop.onEnd(loop.pacer.ticksRun());
}

}  // namespace

void runLoopInBrowser(Engine& engine, Frontend& frontend, const LoopOptions& options,
                      std::function<void(std::uint64_t)> onEnd) {
  theLoop() = std::make_unique<BrowserLoop>(engine, frontend, options, std::move(onEnd));
  // The pacer catches up on the ticks that are due at each call, so the timer's own rate only
  // bounds the latency: twice the usual frame rate keeps every tick on time.
  emscripten_set_main_loop_arg(&step, nullptr, 2 * engine.targetFrameRate(), 1);
  __builtin_unreachable();
}

}  // namespace platform::web
