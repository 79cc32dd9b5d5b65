/*
 * A frontend with no window or input: polling leaves the engine alone and returns true, and the
 * realtime flag and renderer are handed back as given. The renderer is borrowed, so it must
 * outlive its use here.
 */
#include "platform/Frontend.h"

namespace platform {
namespace {

class HeadlessFrontend : public Frontend {
 public:
  HeadlessFrontend(bool realtime, Renderer* renderer) : m_realtime(realtime), m_renderer(renderer) {}
  bool pollEvents(Engine&) override { return true; }
  Renderer* renderer() override { return m_renderer; }
  bool realtime() const override { return m_realtime; }

 private:
  bool m_realtime;
  Renderer* m_renderer;
};

}  // namespace

std::unique_ptr<Frontend> makeHeadlessFrontend(bool realtime, Renderer* renderer) {
  return std::make_unique<HeadlessFrontend>(realtime, renderer);
}

}  // namespace platform
