/*
 * Paints a sprite once per size, then hands out the stored surface and texture until the entry
 * goes stale. Lookups stamp an entry with the current frame number and endFrame advances that
 * number, so the returned pointers are borrowed and may dangle after a later endFrame.
 */
#include "platform/sdl/SpriteCache.h"

namespace platform::sdl {
namespace {
constexpr std::size_t kKeep = 192;          // entries kept however old
constexpr std::uint64_t kStaleFrames = 240; // beyond kKeep, drop what was unused this long
}  // namespace

Painted SpriteCache::get(Sprite sprite, int bodyWidth, int bodyHeight) {
  const auto key = std::make_tuple(sprite, bodyWidth, bodyHeight);
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    auto surface = paintSprite(sprite, bodyWidth, bodyHeight);
    // Failures are not stored, so the next request tries again.
    if (!surface) return {};
    SdlPtr<SDL_Texture> texture;
    if (m_renderer) {
      texture.reset(SDL_CreateTextureFromSurface(m_renderer, surface.get()));
      if (!texture) return {};
    }
    it = m_entries.emplace(key, Entry{std::move(surface), std::move(texture), 0}).first;
  }
  it->second.lastUsed = m_frame;
  return {it->second.surface.get(), it->second.texture.get()};
}

void SpriteCache::endFrame() {
  ++m_frame;
  if (m_entries.size() <= kKeep) return;
  std::erase_if(m_entries, [this](const auto& e) { return m_frame - e.second.lastUsed > kStaleFrames; });
}

}  // namespace platform::sdl
