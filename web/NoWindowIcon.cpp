// The page has no window icon to set (the browser shows the site's own), so the web build carries
// none: an empty one is not decoded, nor warned about.
#include "app/WindowIcon.h"

namespace app {

std::span<const unsigned char> windowIconPng() { return {}; }

}  // namespace app
