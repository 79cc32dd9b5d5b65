/*
 * Serves screenshot requests by tick number. afterDraw compares each tick with the pending list,
 * takes one picture from the window's renderer or from an offscreen one made at the first need,
 * and writes it to every path due at that tick. Those requests then leave the list whether or not
 * saving worked, so the destructor warns just about ticks that never came.
 */
#include "platform/sdl/ScreenshotTaker.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/sdl/Screenshot.h"

namespace platform::sdl {

ScreenshotTaker::ScreenshotTaker(std::vector<ScreenshotRequest> requests, int width, int height, bool debug)
    : m_pending(std::move(requests)), m_width(width), m_height(height), m_debug(debug) {}

ScreenshotTaker::~ScreenshotTaker() {
  for (const auto& r : m_pending)
    Log::warning("screenshot " + r.path + " not taken: the run ended at tick " + std::to_string(m_lastTick) + ", before tick " +
                 std::to_string(r.tick));
}

void ScreenshotTaker::afterDraw(Engine& engine, std::uint64_t tick) {
  m_lastTick = tick;
  const bool due = std::any_of(m_pending.begin(), m_pending.end(), [tick](const auto& r) { return r.tick == tick; });
  if (due) {
    SDL_Renderer* renderer = m_renderer;
    if (m_scene) {
      // This tick may have been one of a batch that did not draw.
      if (m_scene->framesDrawn() == m_framesSeen) m_scene->draw(engine.shownScene(), engine.debug());
    } else {
      if (!m_offscreen) m_offscreen = std::make_unique<Offscreen>(m_width, m_height, m_debug);
      if (m_offscreen->ok()) {
        m_offscreen->scene().draw(engine.shownScene(), engine.debug());
        SDL_RenderPresent(m_offscreen->sdlRenderer());
        renderer = m_offscreen->sdlRenderer();
      }
    }
    const Picture picture = renderer ? readPicture(renderer) : Picture{};
    for (const auto& r : m_pending)
      if (r.tick == tick && savePng(picture, r.path)) Log::info("screenshot " + r.path + " at tick " + std::to_string(tick));
    std::erase_if(m_pending, [tick](const auto& r) { return r.tick == tick; });
  }
  // Recorded on ticks with no shot due as well. If it stayed at 7 while the scene went on to 9, a
  // later tick that drew nothing would pass for a drawn one.
  if (m_scene) m_framesSeen = m_scene->framesDrawn();
}

}  // namespace platform::sdl
