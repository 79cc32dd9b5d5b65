#pragma once
// The presentation backend seen from the app: a window (or, with no display, drawing into an
// offscreen surface), screenshots, sound output and offscreen drawing for tests and benchmarks.
// Implemented here in platform/sdl; the app calls it only when ORBIT_HAVE_SDL is defined (its
// screenshot request and window options are plain values that build without SDL).
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Frontend.h"
#include "platform/Math.h"
#include "platform/Renderer.h"
#include "platform/Sound.h"

namespace platform {

// "--screenshot TICK:FILE.png": save what is drawn at that tick.
struct ScreenshotRequest {
  std::uint64_t tick = 0;
  std::string path;
};

// Reads "TICK:FILE"; nothing for a text of another shape (no tick, no file, tick 0).
inline std::optional<ScreenshotRequest> parseScreenshotRequest(std::string_view arg) {
  const auto colon = arg.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == arg.size()) return std::nullopt;
  ScreenshotRequest r;
  const auto* end = arg.data() + colon;
  const auto [ptr, ec] = std::from_chars(arg.data(), end, r.tick);
  if (ec != std::errc() || ptr != end || r.tick == 0) return std::nullopt;
  r.path = std::string(arg.substr(colon + 1));
  return r;
}

struct WindowOptions {
  int width = 540;  // window size in points at start; the drawing keeps the portrait aspect
  int height = 960;
  bool fullscreen = false;
  // No window at all: nothing is drawn except at screenshot ticks (into an offscreen surface).
  bool headless = false;
  // With headless: pace ticks at the target frame rate. A window always paces.
  bool realtime = false;
  bool debug = false;  // draw the debug lines
  std::vector<ScreenshotRequest> screenshots;
  std::string title = "Orbit Hop";
  std::span<const unsigned char> iconPng;  // the window's icon as a PNG file's bytes; none if empty
};

// Opens the window. With no display it logs one line and goes on headless (paced in real time,
// still taking the screenshots). Closing the window makes pollEvents return false.
std::unique_ptr<Frontend> makeWindowFrontend(Engine& engine, const WindowOptions& options);

// The audio device (muted from the start when asked; unmuting plays), or silence when there is
// none (one log line).
std::unique_ptr<SoundOutput> makeSoundOutput(bool mute);

// Where the 540 x 960 canvas (and the playfield with it) sits in an output of any size: scaled
// to fit and centred, the rest left as bars.
struct Viewport {
  float x = 0, y = 0, w = 0, h = 0;  // output pixels, y down
  float scale() const { return h / 960.0f; }  // output pixels per canvas unit
  Vec2 toCanvas(Vec2 pixel) const {
    return {(pixel.x - x - w * 0.5f) / scale(), (y + h * 0.5f - pixel.y) / scale()};
  }
  Vec2 toPixel(Vec2 canvas) const { return {x + w * 0.5f + canvas.x * scale(), y + h * 0.5f - canvas.y * scale()}; }
};
Viewport letterbox(int outputWidth, int outputHeight);

// A drawn frame read back: ARGB pixels, row by row from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t pixel(int x, int y) const { return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
  Color at(int x, int y) const {
    const std::uint32_t p = pixel(x, y);
    return {static_cast<float>((p >> 16) & 0xff) / 255.0f, static_cast<float>((p >> 8) & 0xff) / 255.0f,
            static_cast<float>(p & 0xff) / 255.0f, 1.0f};
  }
};

// A PNG file read back (screenshots, tools); nothing if it cannot be read.
std::optional<Picture> loadPng(const std::string& path);

// Drawing a scene with the software renderer into a surface of its own: no display needed.
class OffscreenView {
 public:
  OffscreenView(int width, int height, bool debug = false);
  ~OffscreenView();
  OffscreenView(const OffscreenView&) = delete;
  OffscreenView& operator=(const OffscreenView&) = delete;

  Renderer& renderer();
  void draw(const Scene& scene, const DebugDraw& debug);
  // Only clears the surface and finishes the frame: the floor any drawing stands on.
  void clearOnly();
  Picture picture() const;
  bool savePng(const std::string& path) const;
  Viewport viewport() const;
  // Whether texts draw with a font that covers Chinese (false: the fallback).
  bool fontCoversChinese() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
