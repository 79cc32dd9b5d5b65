#pragma once
// Takes the screenshots asked for on the command line: after each tick's draw, draws once more if
// that tick drew nothing (or offscreen when there is no window), and saves the picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/Window.h"

namespace platform::sdl {

// Takes the screenshots: after each tick's draw, draws once more if that tick drew nothing.
class ScreenshotTaker {
 public:
  ScreenshotTaker(std::vector<ScreenshotRequest> requests, int width, int height, bool debug);
  ~ScreenshotTaker();
  // The renderer to read back from; without one the taker draws offscreen when a shot is due.
  void useRenderer(SDL_Renderer* renderer, SceneRenderer* scene) {
    m_renderer = renderer;
    m_scene = scene;
  }
  void afterDraw(Engine& engine, std::uint64_t tick);

 private:
  std::vector<ScreenshotRequest> m_pending;
  int m_width, m_height;
  bool m_debug;
  SDL_Renderer* m_renderer = nullptr;
  SceneRenderer* m_scene = nullptr;
  std::unique_ptr<Offscreen> m_offscreen;
  std::uint64_t m_framesSeen = 0;
  std::uint64_t m_lastTick = 0;
};

}  // namespace platform::sdl
