/*
 * Calls the pacer until runDue returns false, then runs the quit hooks.
 */
#include "platform/RunLoop.h"

#include <thread>

namespace platform {

std::uint64_t runLoop(Engine& engine, Frontend& frontend, const LoopOptions& options) {
  LoopPacer pacer(engine, frontend, options);
  while (pacer.runDue()) {
    // A zero or negative wait means no sleep at all.
    if (const auto wait = pacer.untilNext(); wait > LoopPacer::Clock::duration::zero()) std::this_thread::sleep_for(wait);
  }
  engine.runQuitHooks();
  return pacer.ticksRun();
}

}  // namespace platform
