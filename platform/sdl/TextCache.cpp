/*
 * Turns a text and a pixel size into a white ARGB8888 surface, plus a texture when there is a
 * renderer. get() loads the font on first use, renders on a miss and stamps the entry with the
 * current frame; endFrame() advances that frame and drops stale entries. The pointers in Drawn
 * stay owned by the cache, so use them before the next endFrame().
 */
#include "platform/sdl/TextCache.h"

#include "platform/core/Log.h"
#include "platform/sdl/BlockFont.h"
#include "platform/sdl/FontFinder.h"

namespace platform::sdl {
namespace {
constexpr std::size_t kKeep = 64;
constexpr std::uint64_t kStaleFrames = 120;
}  // namespace

namespace {

// The font is looked up once per process and said once in the log, however many views draw.
struct ChosenFont {
  std::string path;  // empty: the block font
  int index = 0;
  bool coversChinese = false;
};

ChosenFont chooseFont() {
  const auto found = findFont();
  if (!found) {
    Log::warning("text: fontconfig finds no font; texts use the built-in block font");
    return {};
  }
  // Opened just to prove that the file loads; it closes on return, and each cache opens its own
  // face later.
  SdlPtr<TTF_Font> probe(TTF_OpenFontIndex(found->path.c_str(), 16, found->index));
  if (!probe) {
    Log::warning("text: font " + found->path + " cannot be opened (" + TTF_GetError() + "); texts use the built-in block font");
    return {};
  }
  if (found->coversChinese)
    Log::info("text: font " + found->path);
  else
    Log::warning("text: no font covering Chinese found; using " + found->path + ", Chinese names will not show");
  return {found->path, found->index, found->coversChinese};
}

}  // namespace

void TextCache::loadFont() {
  // Set before anything can fail, so a failed start is not tried again for every text. m_fontPath
  // then stays empty, which selects the block font.
  m_fontLoaded = true;
  m_ttf.emplace();
  if (!m_ttf->ok()) {
    Log::warning(std::string("text: SDL_ttf cannot start (") + TTF_GetError() + "); texts use the built-in block font");
    return;
  }
  // Must come after m_ttf has started, because chooseFont opens a font with it. Later caches copy
  // the same result.
  static const ChosenFont chosen = chooseFont();
  m_fontPath = chosen.path;
  m_fontIndex = chosen.index;
  m_coversChinese = chosen.coversChinese;
}

bool TextCache::coversChinese() {
  if (!m_fontLoaded) loadFont();
  return m_coversChinese;
}

TTF_Font* TextCache::font(int pixelSize) {
  if (!m_face) {
    m_face.reset(TTF_OpenFontIndex(m_fontPath.c_str(), pixelSize, m_fontIndex));
    if (!m_face) return nullptr;
    TTF_SetFontHinting(m_face.get(), TTF_HINTING_LIGHT);
    m_faceSize = pixelSize;
  }
  if (m_faceSize != pixelSize) {
    // On failure m_faceSize keeps the old size, so the next call tries again, and render() uses
    // the block font for this text.
    if (TTF_SetFontSize(m_face.get(), pixelSize) != 0) return nullptr;
    m_faceSize = pixelSize;
  }
  return m_face.get();
}

SdlPtr<SDL_Surface> TextCache::render(const std::string& text, int pixelSize) {
  if (!m_fontPath.empty())
    if (TTF_Font* f = font(pixelSize)) return SdlPtr<SDL_Surface>(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}));
  return renderBlockText(text, pixelSize);
}

std::optional<TextCache::Drawn> TextCache::get(const std::string& text, int pixelSize) {
  if (text.empty() || pixelSize <= 0) return std::nullopt;
  if (!m_fontLoaded) loadFont();
  auto key = std::make_pair(pixelSize, text);
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    auto surface = render(text, pixelSize);
    if (!surface) return std::nullopt;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
      surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
      if (!surface) return std::nullopt;
    }
    SdlPtr<SDL_Texture> texture;
    if (m_renderer) {
      texture.reset(SDL_CreateTextureFromSurface(m_renderer, surface.get()));
      if (!texture) return std::nullopt;
      SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    }
    ++m_rendered;
    const int w = surface->w, h = surface->h;
    it = m_entries.emplace(std::move(key), Entry{std::move(surface), std::move(texture), w, h, 0}).first;
  }
  it->second.lastUsed = m_frame;
  return Drawn{it->second.surface.get(), it->second.texture.get(), it->second.width, it->second.height};
}

void TextCache::endFrame() {
  ++m_frame;
  if (m_entries.size() <= kKeep) return;
  // With more than 64 entries, one last used in frame 10 goes when m_frame reaches 131 (121 >
  // 120). Recently used entries stay even beyond 64.
  std::erase_if(m_entries, [this](const auto& e) { return m_frame - e.second.lastUsed > kStaleFrames; });
}

}  // namespace platform::sdl
