#pragma once
// The main loop in the browser, which must get control back after every step: the screen's
// refresh (requestAnimationFrame) calls the loop's pacer, which runs the fixed 60 Hz ticks that are
// due, so the pictures follow the refresh while the game's time follows the clock. A hidden page
// gets no refresh: the loop stands still, and the window's hidden event pauses the run.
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
