#pragma once
// Where the window opens: where the player left it (kept in the prefs as "WINDOW_X", "WINDOW_Y",
// "WINDOW_W", "WINDOW_H") as long as that still lies on a screen, else centred on the first screen;
// either way inside the screen's usable area (without the panels), portrait 9:16 scaled down when
// the screen is too small for the size asked, and clear of a title bar above it.
#include <SDL.h>

namespace platform::sdl {

SDL_Rect placeWindow(int wantedWidth, int wantedHeight);

// Keeps the window's place and size for the next launch; nothing while it is full screen or maximised.
void rememberWindow(SDL_Window* window);

}  // namespace platform::sdl
