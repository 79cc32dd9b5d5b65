#pragma once
// Owning handles for SDL objects: each one is released by its own SDL call.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace platform::sdl {

struct SdlDeleter {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
  void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};

template <class T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// One SDL subsystem held for the lifetime of this object (SDL counts them).
class SdlSubsystem {
 public:
  explicit SdlSubsystem(Uint32 flags) : m_flags(flags), m_ok(SDL_InitSubSystem(flags) == 0) {}
  ~SdlSubsystem() {
    if (m_ok) SDL_QuitSubSystem(m_flags);
  }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;
  bool ok() const { return m_ok; }

 private:
  Uint32 m_flags;
  bool m_ok;
};

// SDL_ttf, counted by the library itself.
class TtfLibrary {
 public:
  TtfLibrary() : m_ok(TTF_Init() == 0) {}
  ~TtfLibrary() {
    if (m_ok) TTF_Quit();
  }
  TtfLibrary(const TtfLibrary&) = delete;
  TtfLibrary& operator=(const TtfLibrary&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

}  // namespace platform::sdl
