// The font in the browser: no fontconfig there; the page's data file carries WenQuanYi Micro Hei
// (Latin and Chinese), the font the desktop finds through fontconfig on Debian.
#include <sys/stat.h>

#include "platform/sdl/FontFinder.h"

namespace platform::sdl {

std::optional<FontFile> findFont() {
  static constexpr const char* kPackaged = "/fonts/wqy-microhei.ttc";
  struct stat st {};
  if (::stat(kPackaged, &st) != 0) return std::nullopt;
  return FontFile{kPackaged, 0, true};
}

}  // namespace platform::sdl
