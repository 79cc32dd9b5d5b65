#pragma once
// Finds the font the texts draw with through fontconfig: one that covers Chinese (player names
// are Chinese), else whatever font the system offers.
#include <optional>
#include <string>

namespace platform::sdl {

struct FontFile {
  std::string path;
  int index = 0;  // face inside a collection (.ttc)
  bool coversChinese = false;
};

// Nothing when fontconfig knows no font at all.
std::optional<FontFile> findFont();

}  // namespace platform::sdl
