#include "app/Autoplay.h"

#include <cmath>

#include "app/AutoplayPlanner.h"
#include "game/GameManager.h"
#include "platform/Camera.h"
#include "playfield/CameraView.h"
#include "playfield/circleBall.h"

namespace {

// Searches two orbits ahead: a moving planet may need a while to come within reach.
constexpr int kHorizonOrbits = 2;
// After this many searches without a release onto the next planet, any planet above will do.
constexpr int kStrictSearches = 3;

class AutoplayBot {
 public:
  explicit AutoplayBot(platform::Engine& engine) : m_engine(engine) {}
  AutoplayStats stats;

  // Plans in ticks of game time, the clock the planets move by; nothing is planned while the game
  // is held (a video plays over it), since nothing moves and a tap would reach nothing.
  void afterTick() {
    if (m_engine.held()) return;
    const std::uint64_t now = m_engine.gameTickCount();
    platform::Input& input = m_engine.input();
    if (input.findVisible("start")) return input.queuePress("start");
    if (input.findVisible("restart")) return input.queuePress("restart");

    GameManager* gm = GameManager::Instance;
    if (!gm || !gm->player) return;
    const bool playing = gm->isPlaying;
    if (m_wasPlaying && !playing) ++stats.losses;
    m_wasPlaying = playing;
    auto* ball = gm->player->getComponent<circleBall>();
    platform::GameObject* target = ball ? ball->target() : nullptr;
    if (!playing || !target) {
      m_circling = false;
      m_release.found = false;
      return;
    }
    if (!m_circling) {
      m_circling = true;
      ++stats.landings;
      m_searches = 0;
      m_nextSearch = now;
    }
    if (m_release.found && m_release.tick <= now) m_release.found = false;
    if (!m_release.found && now >= m_nextSearch) search(*ball, *target, now);
    if (m_release.found && m_release.tick == now + 1) {
      input.queueTap();
      ++stats.taps;
      m_release.found = false;
      m_nextSearch = now + 2;
    }
  }

 private:
  void search(const circleBall& ball, const platform::GameObject& target, std::uint64_t now) {
    const CameraView* view = CameraView::Instance;
    const platform::Camera* camera = platform::Camera::main(m_engine.scene());
    const platform::GameObject* root = ball.gameObject().parent();
    if (!view || !camera || !root) return;
    const int horizon = static_cast<int>(std::ceil(kHorizonOrbits * 2 * 3.1415927f /
                                                   (std::max(ball.speed, 0.1f) * m_engine.deltaTime())));
    const platform::GameObject* goal =
        m_searches < kStrictSearches ? AutoplayPlanner::nextAbove(*root, target) : nullptr;
    ++stats.plans;
    ++m_searches;
    m_release = m_planner.plan(ball, target, goal, camera->gameObject(), *view, now, horizon);
    const AutoplayPlanner::Outcomes& o = m_planner.lastOutcomes();
    stats.releasesLanding += o.landed;
    stats.releasesLost += o.lost;
    stats.releasesElsewhere += o.other;
    stats.releasesUnfinished += o.none;
    if (!m_release.found) {
      ++stats.misses;
      m_nextSearch = now + static_cast<std::uint64_t>(horizon / 2);
    }
  }

  platform::Engine& m_engine;
  AutoplayPlanner m_planner;
  AutoplayPlanner::Release m_release;
  std::uint64_t m_nextSearch = 0;
  int m_searches = 0;
  bool m_circling = false;
  bool m_wasPlaying = false;
};

}  // namespace

std::shared_ptr<const AutoplayStats> enableAutoplay(platform::Engine& engine) {
  auto bot = std::make_shared<AutoplayBot>(engine);
  engine.addAfterDraw([bot](std::uint64_t) { bot->afterTick(); });
  return {bot, &bot->stats};
}
