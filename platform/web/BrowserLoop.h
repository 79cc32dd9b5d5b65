#pragma once
// The main loop in the browser, which must get control back after every step: a fixed-rate timer
// of the browser calls the loop's pacer. A timer rather than requestAnimationFrame, which stalls
// in a hidden tab and hardly advances in a headless browser's virtual time.
#include <cstdint>
#include <functional>

#include "platform/Engine.h"
#include "platform/Frontend.h"
#include "platform/LoopPacer.h"

namespace platform::web {

// Starts the loop and returns to the browser at once (never to the caller: the caller's stack is
// given up, so everything the loop uses must live elsewhere). Once the loop is over, the engine's
// quit hooks run and then onEnd with the number of ticks run.
[[noreturn]] void runLoopInBrowser(Engine& engine, Frontend& frontend, const LoopOptions& options,
                                   std::function<void(std::uint64_t)> onEnd);

}  // namespace platform::web
