// The font in the browser: no fontconfig there; the page's data file carries the subset of
// WenQuanYi Micro Hei (the font the desktop finds through fontconfig on Debian) that the web build
// cuts to the characters the game can show.
#include <sys/stat.h>

#include "platform/sdl/FontFinder.h"

namespace platform::sdl {

std::optional<FontFile> findFont() {
  static constexpr const char* kPackaged = "/fonts/orbit-hop-web.ttf";
  struct stat st {};
  if (::stat(kPackaged, &st) != 0) return std::nullopt;
  return FontFile{kPackaged, 0, true};
}

}  // namespace platform::sdl
