#pragma once
// The main loop: fixed ticks of 1 / target frame rate; in real time several ticks may run before
// one draw (never more than maxTicksPerDraw, so a stalled machine drops time instead of
// spiralling), and the loop sleeps when it is ahead.
#include <cstdint>
#include <functional>

#include "platform/Engine.h"
#include "platform/Frontend.h"

namespace platform {

struct LoopOptions {
  std::uint64_t frames = 0;  // quit after this many ticks (0: no limit)
  int maxTicksPerDraw = 5;
};

// Runs until the engine is asked to quit, the window closes or the frame limit is reached, then
// runs the engine's quit hooks. Returns the number of ticks run.
std::uint64_t runLoop(Engine& engine, Frontend& frontend, const LoopOptions& options);

}  // namespace platform
