/*
 * Composites scene primitives into 32-bit pixels on the CPU: rectangles, tinted sprites and
 * colour-interpolated triangles. The constructor cuts the clip to the surface, and the drawing
 * methods cut their own shape to that clip before the loops start, so the inner loops write
 * without a bounds test per pixel. Both sprite methods share one clipped walk and differ in the
 * function they pass to it for combining a target pixel with a sprite pixel. The channel
 * arithmetic is in integers of 0..255 with rounding, so inputs outside that range would spill into
 * neighbouring channels.
 */
#include "platform/sdl/SurfaceRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::sdl {
namespace {

// x * a / 255, rounded, for x and a in 0..255.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t a) {
  // Adding t >> 8 before the final shift turns a division by 256 into a rounded one by 255. For
  // 255 * 255, t is 65153, t >> 8 is 254, and 65407 >> 8 gives 255, so full alpha keeps a colour
  // exactly.
  const std::uint32_t t = x * a + 128;
  return (t + (t >> 8)) >> 8;
}

// The pitch counts bytes and may include padding after the last pixel, so the offset is applied to
// a byte pointer before the cast to pixels.
inline std::uint32_t* row(SDL_Surface* s, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}
inline const std::uint32_t* row(const SDL_Surface* s, int y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// The weights a and 255 - a add up to 255, so the two rounded products of a channel sum to at most
// 255 and cannot carry into the channel above. The top byte comes out as zero, which XRGB8888
// ignores.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  const std::uint32_t dr = (dst >> 16) & 0xff, dg = (dst >> 8) & 0xff, db = dst & 0xff;
  return (mul255(r, a) + mul255(dr, ia)) << 16 | (mul255(g, a) + mul255(dg, ia)) << 8 | (mul255(b, a) + mul255(db, ia));
}

}  // namespace

SurfaceRaster::SurfaceRaster(SDL_Surface* target, SDL_Rect clip) : m_target(target) {
  const SDL_Rect all{0, 0, target->w, target->h};
  SDL_IntersectRect(&clip, &all, &m_clip);
}

void SurfaceRaster::fill(SDL_Rect rect, Tint c) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&rect, &m_clip, &r)) return;
  if (c.a >= 255) {
    SDL_FillRect(m_target, &r, static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
    return;
  }
  const auto a = static_cast<std::uint32_t>(c.a);
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::uint32_t* p = row(m_target, y);
    for (int x = r.x; x < r.x + r.w; ++x)
      p[x] = over(p[x], static_cast<std::uint32_t>(c.r), static_cast<std::uint32_t>(c.g), static_cast<std::uint32_t>(c.b), a);
  }
}

template <class Op>
void SurfaceRaster::eachSpritePixel(const SDL_Surface* sprite, int x, int y, Op op) {
  // Bounds are in target coordinates. A sprite 10 wide at x = -3, with a clip starting at 0, gives
  // x0 = 0 and x1 = 7; with no overlap x0 >= x1 and nothing is drawn.
  const int x0 = std::max(x, m_clip.x), x1 = std::min(x + sprite->w, m_clip.x + m_clip.w);
  const int y0 = std::max(y, m_clip.y), y1 = std::min(y + sprite->h, m_clip.y + m_clip.h);
  for (int ty = y0; ty < y1; ++ty) {
    // Shifted by x so that one index serves both rows: with x = -3, target column 0 reads sprite
    // column 3.
    const std::uint32_t* s = row(sprite, ty - y) - x;
    std::uint32_t* d = row(m_target, ty);
    for (int tx = x0; tx < x1; ++tx) {
      const std::uint32_t px = s[tx];
      // At alpha 0 both operations would give back the colour already there, so skipping saves
      // work and changes nothing visible.
      if (px >> 24) d[tx] = op(d[tx], px);
    }
  }
}

void SurfaceRaster::blend(const SDL_Surface* sprite, int x, int y, Tint t) {
  const auto ta = static_cast<std::uint32_t>(t.a);
  const auto tr = static_cast<std::uint32_t>(t.r), tg = static_cast<std::uint32_t>(t.g), tb = static_cast<std::uint32_t>(t.b);
  eachSpritePixel(sprite, x, y, [=](std::uint32_t dst, std::uint32_t px) {
    // One byte is enough for the grey level because red, green and blue are equal in these
    // sprites. Grey darkens the tint, while the two alphas multiply: 128 and 128 give 64.
    const std::uint32_t grey = px & 0xff;
    return over(dst, mul255(tr, grey), mul255(tg, grey), mul255(tb, grey), mul255(px >> 24, ta));
  });
}

void SurfaceRaster::add(const SDL_Surface* sprite, int x, int y, Tint t) {
  const auto ta = static_cast<std::uint32_t>(t.a);
  const auto tr = static_cast<std::uint32_t>(t.r), tg = static_cast<std::uint32_t>(t.g), tb = static_cast<std::uint32_t>(t.b);
  eachSpritePixel(sprite, x, y, [=](std::uint32_t dst, std::uint32_t px) {
    const std::uint32_t a = mul255(px >> 24, ta);
    // Light adds up to white and stops there: 200 + 100 becomes 255. Without the limit the excess
    // would carry into the next channel.
    const std::uint32_t r = std::min<std::uint32_t>(255, ((dst >> 16) & 0xff) + mul255(tr, a));
    const std::uint32_t g = std::min<std::uint32_t>(255, ((dst >> 8) & 0xff) + mul255(tg, a));
    const std::uint32_t b = std::min<std::uint32_t>(255, (dst & 0xff) + mul255(tb, a));
    return r << 16 | g << 8 | b;
  });
}

void SurfaceRaster::triangles(const SDL_Vertex* vertices, const int* indices, int count) {
  // Leftover indices that do not make a full triangle are ignored: a count of 7 draws two.
  for (int i = 0; i + 2 < count; i += 3) triangle(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
}

void SurfaceRaster::triangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  // The colour is a plane over the triangle: its gradient is constant, so a span steps it by adding.
  const float x0 = a.position.x, y0 = a.position.y;
  const float e1x = b.position.x - x0, e1y = b.position.y - y0, e2x = c.position.x - x0, e2y = c.position.y - y0;
  // Twice the signed area. Its sign cancels out in the gradients, so either winding draws the
  // same; a value near zero means a sliver whose gradients would divide by almost nothing.
  const float area = e1x * e2y - e2x * e1y;
  if (std::fabs(area) < 1e-6f) return;
  float ddx[3], ddy[3], base[3];
  const Uint8 ca[3] = {a.color.r, a.color.g, a.color.b}, cb[3] = {b.color.r, b.color.g, b.color.b}, cc[3] = {c.color.r, c.color.g, c.color.b};
  for (int k = 0; k < 3; ++k) {
    const float d1 = static_cast<float>(cb[k] - ca[k]), d2 = static_cast<float>(cc[k] - ca[k]);
    // Solves the two edge equations for the change per pixel. With corners (0,0), (10,0), (0,10)
    // and red 0, 100, 0, the area is 100 and ddx is 100 * 10 / 100 = 10.
    ddx[k] = (d1 * e2y - d2 * e1y) / area;
    ddy[k] = (d2 * e1x - d1 * e2x) / area;
    base[k] = ca[k];
  }
  const SDL_FPoint* v[3] = {&a.position, &b.position, &c.position};
  // Sorts pointers only; the colour plane stays anchored at corner a, whichever corner is topmost.
  std::sort(v, v + 3, [](const SDL_FPoint* p, const SDL_FPoint* q) { return p->y < q->y; });
  // A row belongs to the triangle when its centre lies from the top up to, but not including, the
  // bottom. From 2.0 to 5.0 that is rows 2, 3 and 4, so a neighbour starting at 5.0 does not draw
  // row 4 again.
  const int yStart = std::max(static_cast<int>(std::ceil(v[0]->y - 0.5f)), m_clip.y);
  const int yEnd = std::min(static_cast<int>(std::ceil(v[2]->y - 0.5f)), m_clip.y + m_clip.h);
  const auto edgeX = [](const SDL_FPoint* p, const SDL_FPoint* q, float y) {
    return q->y == p->y ? p->x : p->x + (q->x - p->x) * (y - p->y) / (q->y - p->y);
  };
  for (int y = yStart; y < yEnd; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    // The edge from top to bottom corner spans every row; the opposite side changes edge at the
    // middle corner. Either may be the left one, hence the min and max below.
    const float xl = edgeX(v[0], v[2], yc);
    const float xs = yc < v[1]->y ? edgeX(v[0], v[1], yc) : edgeX(v[1], v[2], yc);
    const int xBegin = std::max(static_cast<int>(std::ceil(std::min(xl, xs) - 0.5f)), m_clip.x);
    const int xEnd = std::min(static_cast<int>(std::ceil(std::max(xl, xs) - 0.5f)), m_clip.x + m_clip.w);
    if (xBegin >= xEnd) continue;
    // 16.16 fixed point along the span, from its clamped first to its clamped last pixel: a
    // straight line between two values in range stays in range.
    const float fx = static_cast<float>(xBegin) + 0.5f - x0, fy = yc - y0;
    const float span = static_cast<float>(xEnd - 1 - xBegin);
    std::int32_t col[3], step[3];
    for (int k = 0; k < 3; ++k) {
      const float first = std::clamp(base[k] + ddx[k] * fx + ddy[k] * fy, 0.0f, 255.0f);
      const float last = std::clamp(base[k] + ddx[k] * (fx + span) + ddy[k] * fy, 0.0f, 255.0f);
      // The added 32768 is one half in 16.16, so the later shift rounds instead of cutting off.
      col[k] = static_cast<std::int32_t>(first * 65536.0f) + 32768;
      // A span of one pixel has no distance to step over, and dividing by it would be a division
      // by zero.
      step[k] = span > 0 ? static_cast<std::int32_t>((last - first) * 65536.0f / span) : 0;
    }
    std::uint32_t* p = row(m_target, y);
    for (int x = xBegin; x < xEnd; ++x) {
      p[x] = static_cast<std::uint32_t>((col[0] >> 16) << 16 | (col[1] >> 16) << 8 | (col[2] >> 16));
      col[0] += step[0], col[1] += step[1], col[2] += step[2];
    }
  }
}

}  // namespace platform::sdl
