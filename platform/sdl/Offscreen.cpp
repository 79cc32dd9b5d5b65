/*
 * Builds a surface, a software renderer on it and a scene renderer that writes straight into the
 * same pixels; if a step fails, no scene is made and ok() stays false.
 */
#include "platform/sdl/Offscreen.h"

#include "platform/core/Log.h"

namespace platform::sdl {

Offscreen::Offscreen(int width, int height, bool debug)
    : m_surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888)) {
  if (m_surface) m_renderer.reset(SDL_CreateSoftwareRenderer(m_surface.get()));
  if (!m_renderer) {
    Log::warning(std::string("drawing: no offscreen surface (") + SDL_GetError() + ")");
    return;
  }
  m_scene = std::make_unique<SceneRenderer>(m_renderer.get(), debug, m_surface.get());
}

}  // namespace platform::sdl
