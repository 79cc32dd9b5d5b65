#pragma once
// A PNG held in memory (an image built into the program) decoded into an SDL surface.
#include <span>

#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

// Empty for bytes that are not a PNG SDL_image can read.
SdlPtr<SDL_Surface> decodePng(std::span<const unsigned char> bytes);

}  // namespace platform::sdl
