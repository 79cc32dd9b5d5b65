#pragma once
// The frontend with a window: SDL events become input, frames are drawn into the window, and the
// screenshots asked for are taken at their ticks. With no display it runs on headless.
#include <memory>
#include <vector>

#include "platform/Frontend.h"
#include "platform/Window.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlHandles.h"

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

class WindowFrontend : public Frontend {
 public:
  WindowFrontend(Engine& engine, const WindowOptions& options);
  ~WindowFrontend() override;

  bool pollEvents(Engine& engine) override;
  Renderer* renderer() override { return m_scene.get(); }
  void present() override;
  // A window, or the display that was missing for one, paces ticks; headless runs as asked.
  bool realtime() const override { return !m_options.headless || m_options.realtime; }
  bool hasWindow() const { return m_window != nullptr; }

 private:
  bool openWindow();
  Vec2 toCanvas(float windowX, float windowY) const;
  void keyDown(Engine& engine, SDL_Keycode key);
  void toggleFullscreen();

  WindowOptions m_options;
  std::unique_ptr<SdlSubsystem> m_video;
  SdlPtr<SDL_Window> m_window;
  std::unique_ptr<SdlSubsystem> m_pads;              // game controllers, if SDL has them
  std::vector<SdlPtr<SDL_GameController>> m_openPads;
  SdlPtr<SDL_Renderer> m_renderer;
  std::unique_ptr<SceneRenderer> m_scene;
  std::shared_ptr<ScreenshotTaker> m_shots;  // the engine's hook holds it weakly
  std::uint64_t m_presented = 0;
};

}  // namespace platform::sdl
