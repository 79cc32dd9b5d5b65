#pragma once
// Reading back what a renderer drew, and writing it as PNG.
#include <string>

#include "platform/sdl/Window.h"
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

// The renderer's whole output; empty if SDL cannot read it.
Picture readPicture(SDL_Renderer* renderer);
// Logs a warning and returns false when the file cannot be written.
bool savePng(const Picture& picture, const std::string& path);

}  // namespace platform::sdl
