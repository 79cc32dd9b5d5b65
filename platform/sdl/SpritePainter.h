#pragma once
// Paints the shapes the scene draws as white sprites with anti-aliased alpha edges, at the exact
// pixel size they are shown, so drawing one is a single tinted copy.
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

// GlowRing is Glow with the middle left out, for an opaque disc that will cover it anyway.
enum class Sprite { Disc, RoundedRect, Diamond, Ball, Glow, GlowRing };

// The halo's reach beyond a body of this size (pixels), shared by the painter and the renderer.
float glowReach(int bodyWidth, int bodyHeight);

// For the glows, bodyWidth x bodyHeight is the body the halo surrounds; the sprite is larger by the
// reach on every side. Null only when SDL cannot allocate.
SdlPtr<SDL_Surface> paintSprite(Sprite sprite, int bodyWidth, int bodyHeight);

}  // namespace platform::sdl
