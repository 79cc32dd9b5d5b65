#pragma once
// Named layers of the scene. The engine keeps a plain number per object; the names live here so
// the game and the scene agree on them.
#include <string_view>

namespace Layers {

inline constexpr int Default = 0;
inline constexpr int Diamond = 8;

// The number of a named layer, or -1 for a name the game does not know.
constexpr int NameToLayer(std::string_view name) {
  if (name == "Default") return Default;
  if (name == "diamond") return Diamond;
  return -1;
}

}  // namespace Layers
