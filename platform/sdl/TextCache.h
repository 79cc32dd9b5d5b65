#pragma once
// Texts drawn once into textures and kept while they are shown: an unchanged text costs one copy
// per frame. The font is found through fontconfig on first use; without one, the block font. Its
// face is opened once, with the first text, and set to each size as it is drawn: no size waits for
// the font file (several megabytes for one covering Chinese) to be read again.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

class TextCache {
 public:
  // Without a renderer the cache keeps surfaces only (drawing straight into a surface).
  explicit TextCache(SDL_Renderer* renderer) : m_renderer(renderer) {}
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Drawn {
    SDL_Surface* surface;
    SDL_Texture* texture;  // null without a renderer
    int width, height;
  };
  // White text, to be tinted when copied; nothing for an empty text.
  std::optional<Drawn> get(const std::string& text, int pixelSize);
  void endFrame();

  bool coversChinese();
  std::size_t size() const { return m_entries.size(); }
  std::uint64_t rendered() const { return m_rendered; }  // texts drawn into textures so far

 private:
  struct Entry {
    SdlPtr<SDL_Surface> surface;
    SdlPtr<SDL_Texture> texture;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
  };
  void loadFont();
  TTF_Font* font(int pixelSize);
  SdlPtr<SDL_Surface> render(const std::string& text, int pixelSize);

  SDL_Renderer* m_renderer;
  std::optional<TtfLibrary> m_ttf;
  bool m_fontLoaded = false;
  std::string m_fontPath;  // empty: the block font
  int m_fontIndex = 0;
  bool m_coversChinese = false;
  SdlPtr<TTF_Font> m_face;  // the one open face; sized per text
  int m_faceSize = 0;
  std::map<std::pair<int, std::string>, Entry> m_entries;
  std::uint64_t m_frame = 0;
  std::uint64_t m_rendered = 0;
};

}  // namespace platform::sdl
