// The entry points of platform/sdl/Window.h that need no window of their own.
#include "platform/sdl/Window.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sdl/Offscreen.h"
#include "platform/sdl/Screenshot.h"

namespace platform {

// The smaller of the two ratios makes the whole canvas fit. An output of 1080 x 1080 gives min(2,
// 1.125) = 1.125, so the picture is 607.5 x 1080 with bars of 236.25 at left and right. Sizes
// below 1 count as 1, which keeps the scale above zero for toCanvas() to divide by.
Viewport letterbox(int outputWidth, int outputHeight) {
  const float ow = static_cast<float>(std::max(outputWidth, 1)), oh = static_cast<float>(std::max(outputHeight, 1));
  const float s = std::min(ow / Canvas::width, oh / Canvas::height);
  const float w = Canvas::width * s, h = Canvas::height * s;
  return {(ow - w) * 0.5f, (oh - h) * 0.5f, w, h};
}

struct OffscreenView::Impl {
  sdl::Offscreen offscreen;
};

OffscreenView::OffscreenView(int width, int height, bool debug) : m_impl(std::make_unique<Impl>(Impl{{width, height, debug}})) {
  if (!m_impl->offscreen.ok()) throw std::runtime_error("no offscreen surface");
}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
OffscreenView::~OffscreenView() = default;

Renderer& OffscreenView::renderer() { return m_impl->offscreen.scene(); }
// The software renderer runs its queued commands when the frame is finished.
void OffscreenView::draw(const Scene& scene, const DebugDraw& debug) {
  m_impl->offscreen.scene().draw(scene, debug);
  SDL_RenderPresent(m_impl->offscreen.sdlRenderer());
}
void OffscreenView::clearOnly() {
  m_impl->offscreen.scene().clear();
  SDL_RenderPresent(m_impl->offscreen.sdlRenderer());
}
Picture OffscreenView::picture() const { return sdl::readPicture(m_impl->offscreen.sdlRenderer()); }
// Reads the frame back from the renderer again instead of reusing an earlier picture(), so it
// saves what is there at the time of the call.
bool OffscreenView::savePng(const std::string& path) const { return sdl::savePng(picture(), path); }
Viewport OffscreenView::viewport() const { return m_impl->offscreen.scene().viewport(); }
bool OffscreenView::fontCoversChinese() const { return m_impl->offscreen.scene().fontCoversChinese(); }

}  // namespace platform
