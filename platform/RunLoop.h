#pragma once
// The desktop's main loop: a LoopPacer with sleeps between its calls.
#include <cstdint>

#include "platform/Engine.h"
#include "platform/Frontend.h"
#include "platform/LoopPacer.h"

namespace platform {

// Runs until the engine is asked to quit, the window closes or the frame limit is reached, then
// runs the engine's quit hooks. Returns the number of ticks run.
std::uint64_t runLoop(Engine& engine, Frontend& frontend, const LoopOptions& options);

}  // namespace platform
