#pragma once
// The font of last resort when the system has none: 5 x 7 blocks for digits, Latin capitals
// (small letters drawn as capitals) and a little punctuation; any other character is a hollow box.
#include <string_view>

#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

// White text on transparent, about pixelSize tall. Null for an empty text.
SdlPtr<SDL_Surface> renderBlockText(std::string_view utf8, int pixelSize);

}  // namespace platform::sdl
