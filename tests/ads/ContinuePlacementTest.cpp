// Where a finished rewarded video puts the ball, read inside the real game scene with the engine
// ticking: the same scene the binary builds, driven by presses and taps as a player gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "PressAsAPerson.h"
#include "RecordingServer.h"
#include "TempDir.h"
#include "ads/AdManager.h"
#include "app/scene/GameScene.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"
#include "playfield/Stella.h"
#include "playfield/circleBall.h"

namespace {

// Values copied inside the ad's finished handler, because the game keeps ticking afterwards and
// the ball would have moved by the time the test looks. The defaults for playing, planetSize and
// offerShown are the opposite of what the test expects.
struct Snapshot {
  platform::Vec3 ball;
  platform::Vec2 velocity;
  bool playing = false;
  platform::Vec3 planet;
  float planetSize = 0;
  std::string diamondText;
  bool offerShown = true;
};

class ContinuePlacement : public ::testing::Test {
 protected:
  ContinuePlacement()
      : prefsPath(scratch.path() / "prefs"), prefs(prefsPath.string()) {
    platform::Prefs::setCurrent(&prefs);
    // Ads fill at once; the second placement plays at launch for one second.
    platform::Config::setCurrent(platform::Config::fromText(
        "UrlMcm = \"" + refusedMcmUrl() + "\"\n[ads]\nfill_delay_ms = 0\nvideo_seconds = 1\nskip_after_seconds = 0.5\n",
        "ORBIT_HOP_TEST_ADS_"));
    platform::Random::seed(7);
    engine = std::make_unique<platform::Engine>();
    app::buildGame(*engine);
    engine->markSceneLoaded();
  }
  ~ContinuePlacement() override {
    engine.reset();
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_"));
    platform::Prefs::setCurrent(nullptr);
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine->tick();
  }
  // The condition is tested before each tick, so one that already holds costs no tick. It is
  // evaluated once more at the end, which lets a condition met by the very last tick count; it
  // must therefore still hold when asked twice.
  template <class F>
  bool tickUntil(F done, int limit = 2000) {
    for (int i = 0; i < limit && !done(); ++i) engine->tick();
    return done();
  }
  void press(const std::string& control) { testsupport::pressAsAPerson(*engine, control); }

  // Members end in reverse order: the store's writer has ended (a queued write done) before the
  // folder goes with the file.
  servicetest::TempDir scratch;
  std::filesystem::path prefsPath;
  platform::Prefs prefs;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace

TEST_F(ContinuePlacement, TheBallRestartsTenUnitsAboveTheTopOfItsLastPlanetAtRest) {
  ticks(1);
  ASSERT_NE(AdManager::Instance, nullptr);
  ASSERT_NE(AdManager::Instance->sdk(), nullptr);
  GameManager& gm = *GameManager::Instance;
  std::optional<Snapshot> seen;
  // Subscribed after AdManager, so it sees the game just as AdManager's handler left it.
  AdManager::Instance->sdk()->subscribeAdFinished([&](const std::string& placement, const platform::AdFinishReport&) {
    // The video played at launch reports through the same event; without this check it could fill
    // the snapshot before the ball has ever been in play.
    if (placement != AdManager::Instance->rewardedPlacement()) return;
    // A fatal assertion here leaves only the handler. The snapshot then stays empty, and the wait
    // for it further down fails as well.
    const platform::GameObject* planet = gm.activeStella.get();
    ASSERT_NE(planet, nullptr);
    seen = Snapshot{gm.player->localPosition,
                    gm.player->getComponent<circleBall>()->velocity,
                    gm.isPlaying,
                    planet->localPosition,
                    planet->getComponent<Stella>()->size,
                    UIManager::Instance->diamondText->text,
                    UIManager::Instance->ADContinuePanel->activeSelf()};
  });
  // A showing video takes the presses meant for the controls beneath it, so the menu can be used
  // only once this one has ended.
  ASSERT_TRUE(tickUntil([] { return !AdManager::Instance->sdk()->showing(); }));  // the launch video is over

  press("start");
  ASSERT_TRUE(tickUntil([&] { return gm.activeStella.exists(); }));
  // With the seed fixed, a fixed number of ticks makes the tap come at the same point of the game
  // in each run; the wait below depends on that tap missing.
  ticks(25);
  engine->input().queueTap();
  ASSERT_TRUE(tickUntil([&] { return !gm.isPlaying; })) << "the tap should have sent the ball off the view";
  press("continue");
  ASSERT_TRUE(UIManager::Instance->ADContinuePanel->activeSelf());
  press("ad-yes");
  ASSERT_TRUE(AdManager::Instance->sdk()->showing());
  ASSERT_TRUE(tickUntil([&] { return seen.has_value(); }));

  EXPECT_FLOAT_EQ(seen->ball.x, seen->planet.x);
  // Half the size leads from the planet's centre to its top: a planet at y 20 with size 4 puts the
  // ball at 20 + 2 + 10 = 32. The size check that follows rules out a match with a planet of no
  // size.
  EXPECT_FLOAT_EQ(seen->ball.y, seen->planet.y + seen->planetSize * 0.5f + 10.0f);
  EXPECT_GT(seen->planetSize, 0.0f);
  EXPECT_EQ(seen->velocity, (platform::Vec2{0, 0}));
  EXPECT_TRUE(seen->playing);
  EXPECT_EQ(seen->diamondText, "1");
  EXPECT_FALSE(seen->offerShown);
  EXPECT_FALSE(UIManager::Instance->MainMenu->activeSelf());
  EXPECT_FALSE(UIManager::Instance->RestartMenu->activeSelf());
}
