// Reading back what a renderer drew (screenshots, tests); the PNG side is Screenshot.cpp.
#include "platform/sdl/Screenshot.h"

namespace platform::sdl {

Picture readPicture(SDL_Renderer* renderer) {
  Picture p;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return p;
  p.argb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, p.argb.data(), w * 4) != 0) {
    p.argb.clear();
    return p;
  }
  p.width = w;
  p.height = h;
  return p;
}

}  // namespace platform::sdl
