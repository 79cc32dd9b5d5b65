#pragma once
// The frontend with a window: SDL events become input, frames are drawn into the window, and the
// screenshots asked for are taken at their ticks. With no display it runs on headless.
#include <memory>

#include "platform/Frontend.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/ScreenshotTaker.h"
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

class WindowFrontend : public Frontend {
 public:
  WindowFrontend(Engine& engine, const WindowOptions& options);
  ~WindowFrontend() override;

  bool pollEvents(Engine& engine) override;
  Renderer* renderer() override { return m_scene.get(); }
  void present() override;
  // A window, or the display that was missing for one, paces ticks; headless runs as asked.
  bool realtime() const override { return !m_options.headless || m_options.realtime; }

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
