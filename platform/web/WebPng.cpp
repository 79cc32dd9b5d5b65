// PNG files in the browser: SDL2_image is not built for the web, and the page's own canvas is
// what a browser takes screenshots of (the browser test does), so --screenshot writes nothing.
#include "platform/Log.h"
#include "platform/sdl/Screenshot.h"

namespace platform::sdl {

bool savePng(const Picture&, const std::string& path) {
  Log::warning("screenshot " + path + " not written: no PNG writer in the browser build");
  return false;
}

}  // namespace platform::sdl

namespace platform {

std::optional<Picture> loadPng(const std::string&) { return std::nullopt; }

}  // namespace platform
