// PNG files in the browser: SDL2_image is not built for the web, and the page's own canvas is
// what a browser takes screenshots of (the browser test does), so --screenshot writes nothing.
// A PNG held in memory (the window's icon, where the desktop has one) decodes to nothing: the
// page shows no window icon.
#include "platform/core/Log.h"
#include "platform/sdl/Screenshot.h"
#if __has_include("platform/sdl/PngImage.h")
#include "platform/sdl/PngImage.h"
#define ORBIT_WEB_HAS_PNG_IMAGE 1
#endif

namespace platform::sdl {

bool savePng(const Picture&, const std::string& path) {
  Log::warning("screenshot " + path + " not written: no PNG writer in the browser build");
  return false;
}

#ifdef ORBIT_WEB_HAS_PNG_IMAGE
SdlPtr<SDL_Surface> decodePng(std::span<const unsigned char>) { return nullptr; }
#endif

}  // namespace platform::sdl

namespace platform {

std::optional<Picture> loadPng(const std::string&) { return std::nullopt; }

}  // namespace platform
