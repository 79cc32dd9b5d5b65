#pragma once
// A software renderer drawing into a surface of its own: screenshots with no display, tests and
// benchmarks.
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

class Offscreen {
 public:
  Offscreen(int width, int height, bool debug);
  bool ok() const { return m_scene != nullptr; }
  SDL_Renderer* sdlRenderer() const { return m_renderer.get(); }
  SceneRenderer& scene() { return *m_scene; }

 private:
  SdlPtr<SDL_Surface> m_surface;
  SdlPtr<SDL_Renderer> m_renderer;
  std::unique_ptr<SceneRenderer> m_scene;  // its textures go before the renderer
};

}  // namespace platform::sdl
