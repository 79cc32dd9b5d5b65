/*
 * Works out the rectangle the window opens in and records it again for the next launch.
 * placeWindow reads the saved values from Prefs::current(), looks for the screen under the saved
 * window's centre, shrinks the size to that screen's usable area and only then moves the position,
 * since the limits depend on the final size. rememberWindow sets the values in the same Prefs
 * object in memory; they reach the disk with a later flush.
 */
#include "platform/sdl/WindowPlace.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace platform::sdl {
namespace {

constexpr int kTitleBar = 32;  // room kept above the window for its title bar
constexpr int kMinHeight = 240;

SDL_Rect usableBounds(int display) {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) SDL_GetDisplayBounds(display, &r);
  return r;
}

// The screen whose usable area holds the point, or -1.
int displayAt(int x, int y) {
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    const SDL_Rect r = usableBounds(d);
    const SDL_Point p{x, y};
    if (SDL_PointInRect(&p, &r)) return d;
  }
  return -1;
}

// The largest 9:16 size within width x height, and within the area.
SDL_Rect fitted(int width, int height, const SDL_Rect& area) {
  const int roomH = std::max(kMinHeight, area.h - kTitleBar);
  // The limit is the smaller of the room's height and the height at which 9:16 fills the area's
  // width. In a 1920x1040 area a wanted 720x1280 gets h = min(1008, 3413) = 1008 and w = 1008 * 9
  // / 16 = 567. The inner max keeps the upper bound from falling below kMinHeight, which
  // std::clamp requires.
  const int h = std::clamp(height, kMinHeight, std::max(kMinHeight, std::min(roomH, area.w * 16 / 9)));
  const int w = std::min(width, h * 9 / 16);
  return {0, 0, std::max(1, w), h};
}

}  // namespace

SDL_Rect placeWindow(int wantedWidth, int wantedHeight) {
#ifdef __EMSCRIPTEN__
  // The page sizes the canvas; there is no screen to fit and no place to keep.
  return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wantedWidth, wantedHeight};
#endif
  const Prefs& prefs = Prefs::current();
  const int savedW = prefs.getInt("WINDOW_W", 0), savedH = prefs.getInt("WINDOW_H", 0);
  const int savedX = prefs.getInt("WINDOW_X", 0), savedY = prefs.getInt("WINDOW_Y", 0);
  const bool saved = savedW > 0 && savedH > 0;
  // The centre decides, so a window hanging partly over an edge still counts as being on that
  // screen.
  const int display = saved ? displayAt(savedX + savedW / 2, savedY + savedH / 2) : -1;
  const SDL_Rect area = usableBounds(display >= 0 ? display : 0);
  SDL_Rect place = display >= 0 ? fitted(savedW, savedH, area) : fitted(wantedWidth, wantedHeight, area);
  if (display >= 0) {
    place.x = std::clamp(savedX, area.x, std::max(area.x, area.x + area.w - place.w));
    // In an area too low for the window the upper bound would drop below the lower one; the max
    // prevents that, and the top edge wins.
    place.y = std::clamp(savedY, area.y + kTitleBar, std::max(area.y + kTitleBar, area.y + area.h - place.h));
  } else {
    place.x = area.x + (area.w - place.w) / 2;
    // Centres window and title bar together: with area.h 1040 and place.h 800 this gives 136,
    // leaving 104 free above the title bar and 104 below the window.
    place.y = area.y + std::max(kTitleBar, (area.h - place.h + kTitleBar) / 2);
  }
  Log::info("window: placed at " + std::to_string(place.x) + "," + std::to_string(place.y) + ", " + std::to_string(place.w) + "x" +
            std::to_string(place.h) + (display >= 0 ? " where it was left" : "") + " on a usable " + std::to_string(area.w) + "x" +
            std::to_string(area.h));
  return place;
}

void rememberWindow(SDL_Window* window) {
#ifdef __EMSCRIPTEN__
  return;
#endif
  if (!window) return;
  const Uint32 flags = SDL_GetWindowFlags(window);
  // In these states the size is not the one to reopen with, so the values saved earlier stay.
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  Prefs& prefs = Prefs::current();
  prefs.setInt("WINDOW_X", x);
  prefs.setInt("WINDOW_Y", y);
  prefs.setInt("WINDOW_W", w);
  prefs.setInt("WINDOW_H", h);
}

}  // namespace platform::sdl
