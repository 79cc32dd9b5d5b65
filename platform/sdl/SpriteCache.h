#pragma once
// Textures of painted sprites by shape and pixel size. A sprite not used for a while is dropped,
// so a planet growing through many sizes cannot fill memory.
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SpritePainter.h"

namespace platform::sdl {

// A painted image: the surface always, the texture only for a renderer that copies textures.
struct Painted {
  SDL_Surface* surface = nullptr;
  SDL_Texture* texture = nullptr;
};

class SpriteCache {
 public:
  // Without a renderer the cache keeps surfaces only (drawing straight into a surface).
  explicit SpriteCache(SDL_Renderer* renderer) : m_renderer(renderer) {}
  // Empty if SDL cannot allocate.
  Painted get(Sprite sprite, int bodyWidth, int bodyHeight);
  void endFrame();
  std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    SdlPtr<SDL_Surface> surface;
    SdlPtr<SDL_Texture> texture;
    std::uint64_t lastUsed = 0;
  };
  SDL_Renderer* m_renderer;
  std::map<std::tuple<Sprite, int, int>, Entry> m_entries;
  std::uint64_t m_frame = 0;
};

}  // namespace platform::sdl
