#pragma once
// What the loop talks to besides the engine: where input comes from, where frames go, and whether
// ticks are paced in real time. The headless frontend has no window and no sound; the SDL one
// (platform/sdl) opens a window.
#include <memory>

#include "platform/Engine.h"
#include "platform/Renderer.h"

namespace platform {

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Queues the input that arrived since the last call; false once the user closed the window.
  virtual bool pollEvents(Engine& engine) = 0;
  // Draws the scene of this tick (null: nothing is drawn).
  virtual Renderer* renderer() = 0;
  // Shows what was drawn last.
  virtual void present() {}
  // Whether the loop paces ticks at the target frame rate.
  virtual bool realtime() const = 0;
};

// No window: ticks run as fast as they can unless realtime is asked for.
std::unique_ptr<Frontend> makeHeadlessFrontend(bool realtime, Renderer* renderer = nullptr);

}  // namespace platform
