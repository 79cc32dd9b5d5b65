#pragma once
// Drawing straight into an XRGB8888 surface for the offscreen path. SDL's software renderer
// blends through general-purpose blitters and interpolates vertex colours slowly; these few loops
// do the only operations the scene needs in a fraction of the time.
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

struct Tint {
  int r, g, b, a;  // 0..255
};

// Every operation draws inside the clip rectangle only.
class SurfaceRaster {
 public:
  SurfaceRaster(SDL_Surface* target, SDL_Rect clip);

  void fill(SDL_Rect rect, Tint color);  // alpha-blended unless opaque
  // A white sprite (ARGB8888: grey level and alpha) tinted, with its top left at x, y.
  void blend(const SDL_Surface* sprite, int x, int y, Tint tint);
  void add(const SDL_Surface* sprite, int x, int y, Tint tint);
  // Opaque triangles with colours interpolated between their corners.
  void triangles(const SDL_Vertex* vertices, const int* indices, int count);

 private:
  void triangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
  template <class Op>
  void eachSpritePixel(const SDL_Surface* sprite, int x, int y, Op op);

  SDL_Surface* m_target;
  SDL_Rect m_clip;
};

}  // namespace platform::sdl
