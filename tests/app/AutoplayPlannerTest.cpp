// The built-in player's search on the real game scene: spread over ticks it ends on the same answer
// as when flown at once, never rules out the answer on the way, and its first-orbit tallies are
// work that changes none of the player's taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "TempDir.h"
#include "app/scene/GameScene.h"
#include "app/tools/Autoplay.h"
#include "app/tools/AutoplayPlanner.h"
#include "game/GameManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "playfield/CameraView.h"
#include "playfield/circleBall.h"

namespace {

// The whole game, headless, on a scratch preference file, with the built-in player on.
class PlayedGame {
 public:
  PlayedGame(std::uint64_t seed, AutoplayOptions options) {
    m_prefs = std::make_unique<platform::Prefs>(m_temp.file("prefs"));
    platform::Prefs::setCurrent(m_prefs.get());
    platform::Log::setQuiet(true);
    platform::Random::seed(seed);
    m_engine = std::make_unique<platform::Engine>();
    m_scene = app::buildGame(*m_engine);
    m_engine->markSceneLoaded();
    stats = enableAutoplay(*m_engine, options);
  }
  ~PlayedGame() {
    m_engine.reset();
    platform::Prefs::setCurrent(nullptr);
    m_prefs.reset();
  }
  PlayedGame(const PlayedGame&) = delete;
  PlayedGame& operator=(const PlayedGame&) = delete;

  platform::Engine& engine() { return *m_engine; }
  circleBall* ball() const {
    GameManager* gm = GameManager::Instance;
    return gm && gm->player ? gm->player->getComponent<circleBall>() : nullptr;
  }
  std::shared_ptr<const AutoplayStats> stats;

 private:
  servicetest::TempDir m_temp;
  std::unique_ptr<platform::Prefs> m_prefs;
  std::unique_ptr<platform::Engine> m_engine;
  app::GameScene m_scene;
};

// Everything a search reads, taken from the game right after a tick.
struct SearchInput {
  const circleBall* ball = nullptr;
  const platform::GameObject* target = nullptr;
  const platform::GameObject* camera = nullptr;
  const CameraView* view = nullptr;
  std::uint64_t now = 0;
  int horizon = 0;

  void begin(AutoplayPlanner& planner, const platform::GameObject* goal) const {
    planner.begin(*ball, *target, goal, *camera, *view, now, horizon);
  }
  AutoplayPlanner::Release plan(const platform::GameObject* goal) const {
    AutoplayPlanner whole;
    return whole.plan(*ball, *target, goal, *camera, *view, now, horizon);
  }
};

std::optional<SearchInput> searchInput(PlayedGame& game) {
  circleBall* ball = game.ball();
  const platform::Camera* camera = platform::Camera::main(game.engine().scene());
  if (!ball || !ball->target() || !GameManager::Instance->isPlaying || !camera || !CameraView::Instance) return {};
  const float dt = game.engine().deltaTime();
  const int horizon = static_cast<int>(std::ceil(2 * 2 * 3.1415927f / (std::max(ball->speed, 0.1f) * dt)));
  return SearchInput{ball, ball->target(), &camera->gameObject(), CameraView::Instance, game.engine().gameTickCount(),
                     horizon};
}

// Flies a search as the player spreads it: `budget` flight steps per tick and, in each tick, one
// release at a time for as long as the next tick's release is not ruled out. Checks on the way
// that the whole search's answer is never ruled out and that the answer, once decided, is it.
// Returns the ticks it took to decide.
int spreadSearch(const SearchInput& input, const platform::GameObject* goal, int budget) {
  const AutoplayPlanner::Release whole = input.plan(goal);
  AutoplayPlanner planner;
  input.begin(planner, goal);
  const auto answerKept = [&](const char* when, int tick) {
    if (whole.found) {
      EXPECT_FALSE(planner.ruledOut(whole.tick))
          << when << " in tick " << tick << " ruled out the answer " << whole.tick;
    }
  };
  for (int tick = 0; tick <= input.horizon + 1; ++tick) {
    const std::uint64_t next = input.now + static_cast<std::uint64_t>(tick) + 1;
    if (tick > 0) {
      const int taken = planner.advanceBySteps(budget);
      EXPECT_TRUE(taken >= budget || planner.done()) << "a tick's share stopped short: " << taken;
      answerKept("the tick's share", tick);
    }
    while (!planner.decided() && !planner.ruledOut(next)) {
      planner.advance(1);
      answerKept("a release flown to settle the next tick", tick);
    }
    if (planner.decided()) {
      const AutoplayPlanner::Release spread = planner.result();
      EXPECT_EQ(spread.found, whole.found);
      EXPECT_EQ(spread.tick, whole.tick);
      EXPECT_EQ(spread.window, whole.window);
      return tick;
    }
    // Not decided: the next tick's release is ruled out, so it must not be the answer.
    EXPECT_FALSE(whole.found && whole.tick == next) << "the answer " << whole.tick << " was passed by";
  }
  ADD_FAILURE() << "the search did not decide within its horizon";
  return -1;
}

TEST(AutoplayPlanner, ASearchSpreadOverTicksEndsOnTheAnswerOfTheWholeSearchAndNeverRulesItOut) {
  constexpr int kSearches = 800;
  PlayedGame game(42, {});
  int searched = 0, found = 0, spreadOverTicks = 0;
  bool wasCircling = false;
  // Searches from the tick of every landing (as the player begins them) and from ticks later in
  // the orbit, towards the next planet above, the one above it and any planet above, with a small
  // and a large share per tick.
  for (int t = 0; t < 20000 && searched < kSearches; ++t) {
    game.engine().tick();
    const std::optional<SearchInput> input = searchInput(game);
    const bool circling = input.has_value();
    const bool landed = circling && !wasCircling;
    wasCircling = circling;
    if (!circling || (!landed && t % 7 != 0)) continue;
    const platform::GameObject* root = input->ball->gameObject().parent();
    ASSERT_NE(root, nullptr);
    AutoplayPlanner finder;
    const platform::GameObject* nextAbove = finder.nextAbove(*root, *input->target);
    // The planet above that one is seldom in reach: its searches end on short runs, or on none.
    const platform::GameObject* further = nextAbove ? finder.nextAbove(*root, *nextAbove) : nullptr;
    for (const platform::GameObject* goal : {nextAbove, further, static_cast<const platform::GameObject*>(nullptr)}) {
      for (const int budget : {40, 400}) {
        const int ticks = spreadSearch(*input, goal, budget);
        spreadOverTicks += ticks > 0;
        ++searched;
      }
      found += input->plan(goal).found;
    }
  }
  EXPECT_GE(searched, kSearches) << "too few searches to trust";
  EXPECT_GT(found, 0) << "no search found a release: nothing was compared";
  EXPECT_GT(spreadOverTicks, 0) << "every search decided in its first tick: nothing was spread";
}

TEST(AutoplayPlanner, OnceDecidedEveryTickBeforeTheAnswerIsRuledOutAndTheAnswerIsNot) {
  PlayedGame game(7, {});
  int searches = 0, found = 0;
  bool wasCircling = false;
  for (int t = 0; t < 20000 && searches < 12; ++t) {
    game.engine().tick();
    const std::optional<SearchInput> input = searchInput(game);
    const bool landed = input.has_value() && !wasCircling;
    wasCircling = input.has_value();
    if (!landed) continue;
    ++searches;
    AutoplayPlanner planner;
    input->begin(planner, nullptr);
    EXPECT_TRUE(planner.ruledOut(input->now)) << "the tick now is past";
    EXPECT_TRUE(planner.ruledOut(input->now + static_cast<std::uint64_t>(input->horizon) + 1)) << "past the horizon";
    EXPECT_FALSE(planner.ruledOut(input->now + 1)) << "nothing is flown yet";
    planner.advance(input->horizon);
    ASSERT_TRUE(planner.decided());
    const AutoplayPlanner::Release answer = planner.result();
    found += answer.found;
    // Without an answer every release is flown and none lands.
    const std::uint64_t last = answer.found ? answer.tick : input->now + static_cast<std::uint64_t>(input->horizon) + 1;
    for (std::uint64_t tick = input->now + 1; tick < last; ++tick)
      EXPECT_TRUE(planner.ruledOut(tick)) << "tick " << tick << " before the answer " << last;
    if (answer.found) {
      EXPECT_FALSE(planner.ruledOut(answer.tick));
    }
  }
  EXPECT_EQ(searches, 12);
  EXPECT_GT(found, 0);
}

TEST(AutoplayPlanner, FlightsLeftOnceTheyCannotLandDecideAsFlightsFollowedToTheirEnd) {
  // A planner that tallies its first orbit follows those flights to their very end; one that does
  // not leaves a flight once it falls below every planet it could land on. From the same states,
  // towards the same goals, both must find the same answer.
  PlayedGame game(5, {});
  int searches = 0, found = 0;
  for (int t = 0; t < 20000 && searches < 900; ++t) {
    game.engine().tick();
    const std::optional<SearchInput> input = searchInput(game);
    if (!input || t % 5 != 0) continue;
    const platform::GameObject* root = input->ball->gameObject().parent();
    AutoplayPlanner finder;
    const platform::GameObject* nextAbove = finder.nextAbove(*root, *input->target);
    const platform::GameObject* further = nextAbove ? finder.nextAbove(*root, *nextAbove) : nullptr;
    for (const platform::GameObject* goal : {nextAbove, further, static_cast<const platform::GameObject*>(nullptr)}) {
      AutoplayPlanner followed(true), left(false);
      const AutoplayPlanner::Release whole =
          followed.plan(*input->ball, *input->target, goal, *input->camera, *input->view, input->now, input->horizon);
      const AutoplayPlanner::Release cut =
          left.plan(*input->ball, *input->target, goal, *input->camera, *input->view, input->now, input->horizon);
      ASSERT_EQ(cut.found, whole.found) << "search from tick " << input->now;
      ASSERT_EQ(cut.tick, whole.tick) << "search from tick " << input->now;
      ASSERT_EQ(cut.window, whole.window) << "search from tick " << input->now;
      found += whole.found;
      ++searches;
    }
  }
  EXPECT_GE(searches, 900);
  EXPECT_GT(found, 100) << "too few answers to compare";
}

TEST(AutoplayPlanner, FirstOrbitTalliesAreOnlyCountedOnRequestAndChangeNoTap) {
  constexpr int kTicks = 6000;
  AutoplayStats plain, tallied;
  {
    PlayedGame game(77, {});
    for (int t = 0; t < kTicks; ++t) game.engine().tick();
    plain = *game.stats;
  }
  {
    PlayedGame game(77, {.tallyFirstOrbits = true});
    for (int t = 0; t < kTicks; ++t) game.engine().tick();
    tallied = *game.stats;
  }
  ASSERT_GT(plain.taps, 3u) << "the player hardly played";
  EXPECT_EQ(plain.taps, tallied.taps);
  EXPECT_EQ(plain.landings, tallied.landings);
  EXPECT_EQ(plain.losses, tallied.losses);
  EXPECT_EQ(plain.plans, tallied.plans);
  EXPECT_EQ(plain.misses, tallied.misses);
  EXPECT_EQ(plain.releasesLanding + plain.releasesLost + plain.releasesElsewhere + plain.releasesUnfinished, 0u);
  EXPECT_GT(tallied.releasesLanding, 0u);
  EXPECT_GT(tallied.releasesLost + tallied.releasesElsewhere, 0u);
}

}  // namespace
