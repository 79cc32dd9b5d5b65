#pragma once
// The pace of the main loop, one call at a time: fixed ticks of 1 / target frame rate against a
// steady clock; several ticks may run before one draw (never more than maxTicksPerDraw, so a
// stalled machine drops time instead of spiralling). The desktop loop sleeps between calls
// (RunLoop); the browser calls it from its own timer (platform/web/BrowserLoop).
#include <chrono>
#include <cstdint>

#include "platform/Engine.h"
#include "platform/Frontend.h"

namespace platform {

struct LoopOptions {
  std::uint64_t frames = 0;  // quit after this many ticks (0: no limit)
  int maxTicksPerDraw = 5;
  // A tick may run this much before it is due (the browser's refresh-driven loop); the ticks' own
  // spacing stays the same, so the game's time does not drift.
  std::chrono::steady_clock::duration earlyBy{};
};

class LoopPacer {
 public:
  using Clock = std::chrono::steady_clock;

  LoopPacer(Engine& engine, Frontend& frontend, const LoopOptions& options);

  // Queues the input, runs the ticks that are due (only the last draws) and shows the frame.
  // False once the loop is over: the engine was asked to quit, the window closed, or the frame
  // limit was reached.
  bool runDue();
  // How long until the next tick is due; zero when one is due now (always, unless paced).
  Clock::duration untilNext() const;
  std::uint64_t ticksRun() const { return m_ran; }

 private:
  bool over() const;

  Engine& m_engine;
  Frontend& m_frontend;
  LoopOptions m_options;
  std::uint64_t m_ran = 0;
  Clock::time_point m_next;
};

}  // namespace platform
