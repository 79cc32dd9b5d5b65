// The stand-in ad SDK with a real engine ticking: initialisation, fills, the house video and what
// its end reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Ui.h"
#include "platform/ads/Ads.h"

using namespace platform;

namespace {

// Records every event of one SDK with the tick it came at.
struct Recorder {
  std::vector<std::string> log;
  std::optional<std::uint64_t> initialisedAt, playableAt;
  std::optional<AdFinishReport> report;
  std::uint64_t finishedAt = 0;

  void attach(Ads& ads, Engine& engine) {
    ads.subscribeInitialised([&] {
      initialisedAt = engine.tickCount();
      log.push_back("initialised");
    });
    ads.subscribeAdFinished([&](const std::string& placement, const AdFinishReport& r) {
      report = r;
      finishedAt = engine.tickCount();
      log.push_back("finished " + placement);
    });
    ads.subscribeAdPlayable([&](const std::string& placement, bool playable) {
      if (playable && !playableAt) playableAt = engine.tickCount();
      log.push_back("playable " + placement + (playable ? " true" : " false"));
    });
  }
};

AdSettings settings(std::int64_t fillDelayMs, double fillRate, double videoSeconds, double skipAfterSeconds) {
  AdSettings s;
  s.fillDelayMs = fillDelayMs;
  s.fillRate = fillRate;
  s.videoSeconds = videoSeconds;
  s.skipAfterSeconds = skipAfterSeconds;
  return s;
}

void tickUntil(Engine& engine, const std::function<bool()>& done, int limit = 5000) {
  for (int i = 0; i < limit && !done(); ++i) engine.tick();
}

// Initialised and loaded, with the placement "REWARD" ready.
struct ReadySdk {
  Engine engine;
  Ads ads;
  Recorder rec;
  explicit ReadySdk(AdSettings s) : ads(engine, s) {
    rec.attach(ads, engine);
    ads.initialise("0123456789abcdef01234567");
    engine.tick();
    ads.load("REWARD");
    tickUntil(engine, [&] { return ads.isAdAvailable("REWARD"); });
  }
  Text* countdown() const { return ads.videoObject()->find("countdown")->getComponent<Text>(); }
};

}  // namespace

TEST(AdsSdk, InitialisesThenFillsAfterTheFillDelayInGameTicks) {
  Engine engine;
  Ads ads(engine, settings(500, 1.0, 3, 1));  // 500 ms at 60 fps: 30 ticks
  Recorder first, second;
  first.attach(ads, engine);
  ads.initialise("0123456789abcdef01234567");
  second.attach(ads, engine);  // subscribing after initialise still hears it: events come from the pump
  EXPECT_FALSE(ads.initialised());
  ads.load("TOOEARLY");        // ignored before initialisation
  engine.tick();
  ASSERT_TRUE(ads.initialised());
  EXPECT_EQ(first.initialisedAt, 1u);
  EXPECT_EQ(second.initialisedAt, 1u);

  ads.load("REWARD");
  ads.load("REWARD");  // a second load of a placement on its way changes nothing
  for (int i = 0; i < 29; ++i) engine.tick();
  EXPECT_FALSE(ads.isAdAvailable("REWARD"));
  engine.tick();
  EXPECT_TRUE(ads.isAdAvailable("REWARD"));
  EXPECT_EQ(first.playableAt, 31u);
  EXPECT_FALSE(ads.isAdAvailable("TOOEARLY"));
  EXPECT_EQ(first.log, (std::vector<std::string>{"initialised", "playable REWARD true"}));
  EXPECT_EQ(second.log, first.log);
}

TEST(AdsSdk, NothingIsEverReadyWithoutFillOrWithoutAnAppId) {
  struct Case {
    const char* name;
    std::string appId;
    double fillRate;
  } const cases[] = {{"fill rate 0", "0123456789abcdef01234567", 0.0}, {"no application id", "", 1.0}};
  for (const Case& c : cases) {
    Engine engine;
    Ads ads(engine, settings(100, c.fillRate, 3, 1));
    Recorder rec;
    rec.attach(ads, engine);
    ads.initialise(c.appId);
    engine.tick();
    ads.load("REWARD");
    for (int i = 0; i < 60 * 60; ++i) engine.tick();  // a minute of game time
    EXPECT_FALSE(ads.isAdAvailable("REWARD")) << c.name;
    ads.play("REWARD");
    engine.tick();
    EXPECT_FALSE(ads.showing()) << c.name;
    EXPECT_EQ(engine.input().findVisible("ad-cta"), nullptr) << c.name;
    EXPECT_FALSE(rec.report.has_value()) << c.name;
    EXPECT_FALSE(rec.playableAt.has_value()) << c.name;
  }
}

TEST(AdsSdk, EveryWayAVideoEndsReportsWhatHappened) {
  // 3 s video at 60 fps (180 ticks), skip from 1 s (60 ticks).
  struct Case {
    const char* name;
    int ctaAt;   // ticks into the video, -1 for never
    int skipAt;  // ticks into the video, -1 for never
    bool completed, clicked;
    int endsAt;  // ticks into the video at which the finished event comes
  } const cases[] = {
      {"watched to the end", -1, -1, true, false, 180},
      {"skipped", -1, 90, false, false, 90},
      {"call to action, then watched", 20, -1, true, true, 180},
      {"call to action, then skipped", 20, 100, false, true, 100},
      {"skip pressed before it shows, then watched", -1, 30, true, false, 180},
  };
  for (const Case& c : cases) {
    ReadySdk sdk(settings(0, 1.0, 3, 1));
    const std::uint64_t start = sdk.engine.tickCount();
    sdk.ads.play("REWARD");
    ASSERT_TRUE(sdk.ads.showing()) << c.name;
    EXPECT_FALSE(sdk.ads.isAdAvailable("REWARD")) << c.name;  // used up by playing
    EXPECT_EQ(sdk.countdown()->text, "3") << c.name;
    for (int at = 1; !sdk.rec.report && at < 400; ++at) {
      if (at == c.ctaAt) sdk.engine.input().queuePress("ad-cta");
      if (at == c.skipAt) sdk.engine.input().queuePress("ad-skip");
      sdk.engine.tick();
      if (at == 59 || at == 60) {
        // The skip control appears after 1 s; the countdown reads the seconds left, rounded up.
        EXPECT_EQ(sdk.engine.input().findVisible("ad-skip") != nullptr, at == 60) << c.name;
        EXPECT_EQ(sdk.countdown()->text, at == 59 ? "3" : "2") << c.name;
      }
    }
    ASSERT_TRUE(sdk.rec.report.has_value()) << c.name;
    EXPECT_EQ(sdk.rec.report->completed, c.completed) << c.name;
    EXPECT_EQ(sdk.rec.report->clicked, c.clicked) << c.name;
    EXPECT_EQ(sdk.rec.finishedAt - start, static_cast<std::uint64_t>(c.endsAt)) << c.name;
    EXPECT_EQ(sdk.rec.log.back(), "finished REWARD") << c.name;
    EXPECT_EQ(sdk.rec.log.end()[-2], "playable REWARD false") << c.name;
    // The video has left the screen and the used-up placement cannot be played again.
    EXPECT_FALSE(sdk.ads.showing()) << c.name;
    EXPECT_EQ(sdk.engine.input().findVisible("ad-cta"), nullptr) << c.name;
    sdk.ads.play("REWARD");
    EXPECT_FALSE(sdk.ads.showing()) << c.name;
    sdk.engine.tick();
    for (const auto& o : sdk.engine.scene().objects()) EXPECT_NE(o->name(), "AdVideo") << c.name;
  }
}

TEST(AdsSdk, TheVideoCoversTheGameAndTakesPressesMeantForWhatIsBeneath) {
  ReadySdk sdk(settings(0, 1.0, 2, 10));  // the skip would come after the end: never shown
  sdk.ads.load("SECOND");
  sdk.engine.tick();
  ASSERT_TRUE(sdk.ads.isAdAvailable("SECOND"));
  int beneath = 0;
  sdk.engine.scene().create("offer").addComponent<Control>("ad-no", Vec2{540, 960}, [&] { ++beneath; });

  sdk.ads.play("REWARD");
  sdk.ads.play("SECOND");  // one video at a time
  ASSERT_NE(sdk.ads.videoObject(), nullptr);
  EXPECT_NE(sdk.ads.videoObject()->getComponent<Canvas>(), nullptr);
  EXPECT_NE(sdk.ads.videoObject()->find("backdrop")->getComponent<Backdrop>(), nullptr);
  EXPECT_TRUE(sdk.ads.isAdAvailable("SECOND"));
  sdk.engine.input().queuePointerDown({0, 0});
  sdk.engine.tick();
  EXPECT_EQ(beneath, 0);
  EXPECT_FALSE(sdk.engine.input().pointerWentDown());
  for (int i = 0; i < 200 && !sdk.rec.report; ++i) {
    EXPECT_EQ(sdk.engine.input().findVisible("ad-skip"), nullptr);
    sdk.engine.tick();
  }
  ASSERT_TRUE(sdk.rec.report.has_value());
  EXPECT_TRUE(sdk.rec.report->completed);
  sdk.engine.input().queuePointerDown({0, 0});  // with the video gone the press reaches the offer
  sdk.engine.tick();
  EXPECT_EQ(beneath, 1);
}

TEST(AdsSdk, PartialFillIsDrawnFromTheSeededGeneratorAndCertainFillDrawsNothing) {
  const auto readyTick = [](std::uint64_t seed, double fillRate) {
    Random::seed(seed);
    Engine engine;
    Ads ads(engine, settings(100, fillRate, 3, 1));  // 6 ticks between attempts
    ads.initialise("0123456789abcdef01234567");
    engine.tick();
    ads.load("REWARD");
    tickUntil(engine, [&] { return ads.isAdAvailable("REWARD"); }, 20000);
    return std::make_pair(engine.tickCount(), Random::next());
  };
  std::uint64_t expectedNext = 0;
  Random::seed(7);
  expectedNext = Random::next();

  const auto certain = readyTick(7, 1.0);
  EXPECT_EQ(certain.first, 7u);              // initialised at 1, filled on the first attempt 6 ticks on
  EXPECT_EQ(certain.second, expectedNext);   // the game's own draws are untouched

  const auto a = readyTick(7, 0.2);
  const auto b = readyTick(7, 0.2);
  EXPECT_EQ(a.first, b.first);  // the same seed, the same fill
  EXPECT_EQ((a.first - 1) % 6, 0u);
  bool missedOnce = false;  // at 20% some seed must miss its first attempt
  for (std::uint64_t seed = 1; seed <= 20 && !missedOnce; ++seed) missedOnce = readyTick(seed, 0.2).first > 7;
  EXPECT_TRUE(missedOnce);
}

TEST(AdsSdk, SettingsComeFromTheAdsTableAndBadValuesFallBack) {
  struct Case {
    const char* toml;
    AdSettings expected;
  } const cases[] = {
      {"", settings(1500, 1.0, 15, 5)},
      {"[ads]\nfill_delay_ms = 250\nfill_rate = 0.25\nvideo_seconds = 4\nskip_after_seconds = 2.5\n",
       settings(250, 0.25, 4, 2.5)},
      {"[ads]\nfill_rate = 0\nvideo_seconds = 1\n", settings(1500, 0.0, 1, 5)},
      {"[ads]\nfill_delay_ms = \"soon\"\nfill_rate = 3\nvideo_seconds = -2\n", settings(1500, 1.0, 0.1, 5)},
  };
  for (const Case& c : cases) {
    const AdSettings s = AdSettings::fromConfig(Config::fromText(c.toml, "ORBIT_HOP_TEST_ADS_"));
    EXPECT_EQ(s.fillDelayMs, c.expected.fillDelayMs) << c.toml;
    EXPECT_DOUBLE_EQ(s.fillRate, c.expected.fillRate) << c.toml;
    EXPECT_DOUBLE_EQ(s.videoSeconds, c.expected.videoSeconds) << c.toml;
    EXPECT_DOUBLE_EQ(s.skipAfterSeconds, c.expected.skipAfterSeconds) << c.toml;
  }
}
