/*
 * Moves pictures between memory and PNG files, with packed 32-bit ARGB on the memory side. Saving
 * drops alpha by copying into a 24-bit surface; loading converts whatever SDL_image read into
 * ARGB. Failures give false or nullopt, and only saving logs them.
 */
#include "platform/sdl/Screenshot.h"

#include <SDL_image.h>

#include <cstring>

#include "platform/core/Log.h"

namespace platform::sdl {

bool savePng(const Picture& picture, const std::string& path) {
  if (picture.argb.empty()) {
    Log::warning("screenshot " + path + " not written: nothing could be read back");
    return false;
  }
  // PNG of an opaque picture: the alpha the blending left behind means nothing here.
  SdlPtr<SDL_Surface> surface(SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 24, SDL_PIXELFORMAT_RGB24));
  // Wraps the picture's own pixels without copying them, so the picture must outlive this surface;
  // the const_cast holds because the blit only reads from it.
  SdlPtr<SDL_Surface> source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.argb.data()), picture.width,
                                                                picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888));
  // SDL blends surfaces with alpha by default, which would darken translucent pixels against the
  // black target.
  if (source) SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
  if (!surface || !source || SDL_BlitSurface(source.get(), nullptr, surface.get(), nullptr) != 0 ||
      IMG_SavePNG(surface.get(), path.c_str()) != 0) {
    Log::warning("screenshot " + path + " not written: " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace platform::sdl

namespace platform {

std::optional<Picture> loadPng(const std::string& path) {
  sdl::SdlPtr<SDL_Surface> loaded(IMG_Load(path.c_str()));
  if (!loaded) return std::nullopt;
  sdl::SdlPtr<SDL_Surface> argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return std::nullopt;
  Picture p;
  p.width = argb->w;
  p.height = argb->h;
  p.argb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  // Copied row by row because the surface's pitch may be larger than width * 4, while the picture
  // has no padding.
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch;
    std::memcpy(&p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width)], row, static_cast<std::size_t>(p.width) * 4);
  }
  return p;
}

}  // namespace platform
