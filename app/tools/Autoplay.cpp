#include "app/tools/Autoplay.h"

#include <cmath>

#include "app/tools/AutoplayPlanner.h"
#include "game/GameManager.h"
#include "platform/Camera.h"
#include "playfield/CameraView.h"
#include "playfield/circleBall.h"

namespace {

// Searches two orbits ahead: a moving planet may need a while to come within reach.
constexpr int kHorizonOrbits = 2;
// After this many searches without a release onto the next planet, any planet above will do.
constexpr int kStrictSearches = 3;
// Flight steps of a search flown per tick: a search is spread over the ticks after it begins, so
// that no tick carries all of it. A tick whose tap the flown releases cannot yet settle flies on
// until they do.
constexpr int kStepsPerTick = 300;

class AutoplayBot {
 public:
  AutoplayBot(platform::Engine& engine, AutoplayOptions options)
      : m_engine(engine), m_options(options), m_planner(options.tallyFirstOrbits) {}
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
    // The search under way goes on whatever the ball does: its tallies count every release.
    if (m_searching) fly(kStepsPerTick);
    auto* ball = gm->player->getComponent<circleBall>();
    platform::GameObject* target = ball ? ball->target() : nullptr;
    if (!playing || !target) {
      m_circling = false;
      m_release.found = false;
      m_deciding = false;
      return;
    }
    if (!m_circling) {
      m_circling = true;
      ++stats.landings;
      m_searches = 0;
      m_nextSearch = now;
    }
    settle(now);
    if (!m_deciding) {
      if (m_release.found && m_release.tick <= now) m_release.found = false;
      if (!m_release.found && now >= m_nextSearch) search(*ball, *target, now);
    }
    if (!m_deciding && m_release.found && m_release.tick == now + 1) {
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
        m_searches < kStrictSearches ? m_planner.nextAbove(*root, target) : nullptr;
    ++stats.plans;
    ++m_searches;
    if (m_searching) finish();  // the last search's remaining releases, before the planner forgets them
    m_planner.begin(ball, target, goal, camera->gameObject(), *view, now, horizon);
    m_searching = true;
    m_deciding = true;
    m_searchTick = now;
    m_horizon = horizon;
    // The tick a search begins in has the landing's own work as well: it flies only what settles
    // the next tick's tap.
    settle(now);
  }

  // Flies releases of the search for about that many flight steps.
  void fly(int steps) {
    m_planner.advanceBySteps(steps);
    finished();
  }
  // Flies everything still wanted of the search.
  void finish() {
    m_planner.advance(m_horizon);
    finished();
  }
  // Once nothing more is wanted of the search, its tallies are counted.
  void finished() {
    if (!m_searching || !m_planner.done()) return;
    m_searching = false;
    if (!m_options.tallyFirstOrbits) return;
    const AutoplayPlanner::Outcomes& o = m_planner.lastOutcomes();
    stats.releasesLanding += o.landed;
    stats.releasesLost += o.lost;
    stats.releasesElsewhere += o.other;
    stats.releasesUnfinished += o.none;
  }

  // Takes the search's answer as the release once the releases flown decide it. Until then, while
  // the next tick's release is not ruled out, releases are flown now, one at a time, so that the
  // tap falls in exactly the tick the whole search would have chosen.
  void settle(std::uint64_t now) {
    if (!m_deciding) return;
    while (!m_planner.decided() && !m_planner.ruledOut(now + 1)) m_planner.advance(1);
    finished();
    if (!m_planner.decided()) return;
    m_deciding = false;
    m_release = m_planner.result();
    if (!m_release.found) {
      ++stats.misses;
      m_nextSearch = m_searchTick + static_cast<std::uint64_t>(m_horizon / 2);
    }
  }

  platform::Engine& m_engine;
  AutoplayOptions m_options;
  AutoplayPlanner m_planner;
  AutoplayPlanner::Release m_release;
  std::uint64_t m_nextSearch = 0;
  std::uint64_t m_searchTick = 0;  // the tick the search under way began in
  int m_horizon = 0;               // its releases
  bool m_searching = false;        // a search has releases still to fly
  bool m_deciding = false;         // its answer is not yet taken as the release
  int m_searches = 0;
  bool m_circling = false;
  bool m_wasPlaying = false;
};

}  // namespace

std::shared_ptr<const AutoplayStats> enableAutoplay(platform::Engine& engine, AutoplayOptions options) {
  auto bot = std::make_shared<AutoplayBot>(engine, options);
  engine.addAfterDraw([bot](std::uint64_t) { bot->afterTick(); });
  return {bot, &bot->stats};
}
