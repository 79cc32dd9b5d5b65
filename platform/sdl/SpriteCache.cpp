#include "platform/sdl/SpriteCache.h"

namespace platform::sdl {
namespace {
constexpr std::size_t kKeep = 192;          // entries kept however old
constexpr std::uint64_t kStaleFrames = 240; // beyond kKeep, drop what was unused this long
}  // namespace

SDL_Texture* SpriteCache::get(Sprite sprite, int bodyWidth, int bodyHeight) {
  const auto key = std::make_tuple(sprite, bodyWidth, bodyHeight);
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    const auto surface = paintSprite(sprite, bodyWidth, bodyHeight);
    if (!surface) return nullptr;
    SdlPtr<SDL_Texture> texture(SDL_CreateTextureFromSurface(m_renderer, surface.get()));
    if (!texture) return nullptr;
    it = m_entries.emplace(key, Entry{std::move(texture), 0}).first;
  }
  it->second.lastUsed = m_frame;
  return it->second.texture.get();
}

void SpriteCache::endFrame() {
  ++m_frame;
  if (m_entries.size() <= kKeep) return;
  std::erase_if(m_entries, [this](const auto& e) { return m_frame - e.second.lastUsed > kStaleFrames; });
}

}  // namespace platform::sdl
