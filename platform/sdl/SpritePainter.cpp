/*
 * Paints a sprite as a grey ARGB image, computing each pixel from its offset to the centre. The
 * canvas is the body's size, with a margin added only for the two glow sprites. Solid shapes turn
 * a distance to their outline into a soft edge one pixel wide, while glows fade with distance
 * outside the body. Red, green and blue are equal, so only light and shape are stored.
 */
#include "platform/sdl/SpritePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::sdl {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Coverage of a pixel by a shape whose signed distance (pixels, negative inside) is d.
float coverage(float d) { return clamp01(0.5f - d); }

// The root measures distance outside the inner box, and the min term gives depth inside it. With
// half-sizes 10 and radius 4, the centre gives -6 - 4 = -10 and the point (10, 0) gives 4 - 4 = 0,
// the edge.
float roundedRectDistance(float px, float py, float hw, float hh, float radius) {
  const float qx = std::fabs(px) - (hw - radius);
  const float qy = std::fabs(py) - (hh - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Grey level and alpha of one pixel of a sprite, from its offset to the centre.
struct Texel {
  float light, alpha;
};

Texel texel(Sprite sprite, float px, float py, float hw, float hh, float reach) {
  switch (sprite) {
    case Sprite::Disc: {
      // An ellipse's distance, close enough at the edge for anti-aliasing.
      const float r = std::min(hw, hh);
      const float d = (std::sqrt((px * px) / (hw * hw) + (py * py) / (hh * hh)) - 1.0f) * r;
      return {1.0f, coverage(d)};
    }
    case Sprite::Ball: {
      const float r = std::min(hw, hh);
      const float len = std::sqrt(px * px + py * py);
      // Lit from the upper left: a soft highlight, a darker rim.
      const float lx = (px + r * 0.35f) / r, ly = (py + r * 0.35f) / r;
      // Full light within 0.15 r of the highlight, then falling by at most 0.28; the ball's centre
      // gets about 0.90.
      const float light = 1.0f - 0.28f * clamp01(std::sqrt(lx * lx + ly * ly) - 0.15f);
      return {light, coverage(len - r)};
    }
    case Sprite::Diamond: {
      const float n = std::sqrt(hw * hw + hh * hh);
      // The bracket is 0 on the outline, and hw * hh / n scales it to pixels: half-sizes 3 and 4
      // give n = 5 and -2.4 at the centre.
      const float d = (std::fabs(px) / hw + std::fabs(py) / hh - 1.0f) * (hw * hh) / n;
      // Four facets, brighter towards the upper left, like a cut stone.
      const float light = py < 0 ? (px < 0 ? 1.0f : 0.86f) : (px < 0 ? 0.74f : 0.62f);
      return {light, coverage(d)};
    }
    case Sprite::RoundedRect: {
      // At least 6 pixels but no more than the shorter half-size, so small boxes get fully round
      // ends; half-sizes 40 and 20 give 9.
      const float radius = std::min({hw, hh, std::max(6.0f, std::min(hw, hh) * 0.45f)});
      const float d = roundedRectDistance(px, py, hw, hh, radius);
      // A faint top-to-bottom sheen.
      const float light = 1.0f - 0.12f * clamp01((py + hh) / (2 * hh));
      return {light, coverage(d)};
    }
    case Sprite::Glow:
    case Sprite::GlowRing: {
      const float r = std::max(hw, hh);
      const float beyond = std::sqrt(px * px + py * py) - r;
      // The ring is empty inside the body, except for a one-pixel overlap with its edge.
      if (sprite == Sprite::GlowRing && beyond < -1.0f) return {1.0f, 0.0f};
      const float t = clamp01(beyond / reach);
      // Falls quadratically from 0.9 at the body to 0 at the reach; halfway it is 0.225.
      return {1.0f, 0.9f * (1 - t) * (1 - t)};
    }
  }
  return {1.0f, 0.0f};
}

}  // namespace

float glowReach(int bodyWidth, int bodyHeight) {
  return std::max(6.0f, 0.3f * static_cast<float>(std::max(bodyWidth, bodyHeight)));
}

SdlPtr<SDL_Surface> paintSprite(Sprite sprite, int bodyWidth, int bodyHeight) {
  // A zero size would make texel divide by zero.
  bodyWidth = std::max(bodyWidth, 1);
  bodyHeight = std::max(bodyHeight, 1);
  const float reach = sprite == Sprite::Glow || sprite == Sprite::GlowRing ? glowReach(bodyWidth, bodyHeight) : 0.0f;
  const int pad = static_cast<int>(std::ceil(reach));
  // Glows come out larger than the body: a 10 by 10 body has a reach of 6, so the surface is 22 by
  // 22.
  const int w = bodyWidth + 2 * pad, h = bodyHeight + 2 * pad;
  SdlPtr<SDL_Surface> surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return surface;
  const float hw = static_cast<float>(bodyWidth) * 0.5f, hh = static_cast<float>(bodyHeight) * 0.5f;
  const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < w; ++x) {
      // The added 0.5 samples at the pixel's middle, which keeps the shape centred for odd and
      // even sizes.
      const Texel t = texel(sprite, static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy, hw, hh, reach);
      const auto a = static_cast<std::uint32_t>(std::lround(clamp01(t.alpha) * 255.0f));
      const auto g = static_cast<std::uint32_t>(std::lround(clamp01(t.light) * 255.0f));
      row[x] = (a << 24) | (g << 16) | (g << 8) | g;
    }
  }
  return surface;
}

}  // namespace platform::sdl
