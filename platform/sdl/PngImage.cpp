/*
 * Wraps the bytes in a read-only memory stream for SDL_image to decode; empty input or a failed
 * stream gives null.
 */
#include "platform/sdl/PngImage.h"

#include <SDL_image.h>

namespace platform::sdl {

SdlPtr<SDL_Surface> decodePng(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return nullptr;
  SDL_RWops* const stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!stream) return nullptr;
  return SdlPtr<SDL_Surface>(IMG_LoadTyped_RW(stream, 1, "PNG"));  // 1: closes the stream
}

}  // namespace platform::sdl
