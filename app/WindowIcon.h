#pragma once
// The window's icon: the installed 128-pixel icon (data/icons), built into the program so that a
// window has it wherever the program runs from.
#include <span>

namespace app {

std::span<const unsigned char> windowIconPng();

}  // namespace app
