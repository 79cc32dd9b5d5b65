// Continuing a lost run with the rewarded video, through the real game binary run headless.
//
// Under the fixed seed a scripted start lets the ball fall onto the planet at the origin; the tap
// at tick 230 sends it off the view, and the run is lost with no diamond stored. The second
// placement plays by itself at launch and is over before the run starts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "CloudProcess.h"
#include "GameProcess.h"
#include "GameRun.h"
#include "RecordingServer.h"
#include "platform/storage/Prefs.h"

using testsupport::GameEvent;
using testsupport::GameRun;
using testsupport::GameRunResult;

namespace {

constexpr const char* kRewarded = "CONTINUEAD-0000001";
constexpr const char* kSecond = "BANNERAD-0000002";

// Ads fill half a second after loading; a video lasts 2 s (120 ticks), skippable after 1 s.
std::string config(double fillRate = 1.0, int videoSeconds = 2) {
  return "androidAppID = \"0a1b2c3d4e5f60718293a4b5\"\n"
         "placementID = \"" + std::string(kRewarded) + "\"\n"
         "bannerPlacementID = \"" + std::string(kSecond) + "\"\n"
         "UrlMcm = \"" + refusedMcmUrl() + "\"\n"
         "[ads]\nfill_delay_ms = 500\nskip_after_seconds = 1\nvideo_seconds = " + std::to_string(videoSeconds) +
         "\nfill_rate = " + std::to_string(fillRate) + "\n";
}

// Start, fall onto the first planet, tap it off the view, then open the offer and accept it once
// each panel takes presses (half a second after it opened, so after the loss too).
const std::string kLoseThenAccept = "200 press start\n230 tap\n300 press continue\n340 press ad-yes\n";
constexpr std::uint64_t kAccepted = 340;

// The run up to the accepted offer is the same in every case.
void expectLostWithoutDiamonds(const GameRunResult& r) {
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto loss = r.first("loss");
  ASSERT_TRUE(loss.has_value()) << r.eventsText();
  EXPECT_LE(loss->tick + 31, 300u) << r.eventsText();
  const auto offer = r.first("menu", 0, "name", "ADContinuePanel");
  ASSERT_TRUE(offer.has_value()) << "the video offer opens only with no diamond stored\n" << r.eventsText();
  EXPECT_EQ(offer->tick, 300u);
  EXPECT_EQ(offer->get("shown"), "true");
  // No diamond to spend: nothing shown, or the record read at launch showing none.
  for (const GameEvent& e : r.all("diamonds")) {
    if (e.tick <= kAccepted) {
      EXPECT_EQ(e.get("count"), "0") << e.line;
    }
  }
}

}  // namespace

TEST(RewardedContinue, AFinishedVideoPaysByHowItEndedAndContinuesTheRun) {
  struct Case {
    const char* name;
    std::string extraScript;
    std::uint64_t endsAt;
    bool completed, clicked;
    const char* diamonds;  // the count shown, or null for none
  } const cases[] = {
      {"watched to the end", "", kAccepted + 120, true, false, "1"},
      {"call to action, then watched", "372 press ad-cta\n", kAccepted + 120, true, true, "2"},
      {"call to action, then skipped", "372 press ad-cta\n440 press ad-skip\n", 440, false, true, "2"},
      {"skipped", "440 press ad-skip\n", 440, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun game;
    // A tap some time after the continue shows that play has resumed: the ball only hears taps then.
    const std::string script = kLoseThenAccept + c.extraScript + std::to_string(c.endsAt + 40) + " tap\n";
    const GameRunResult r = game.run(config(), script, c.endsAt + 120);
    expectLostWithoutDiamonds(r);
    const std::uint64_t lossTick = r.first("loss")->tick;

    const auto play = r.first("ad", 0, "what", "play");
    ASSERT_TRUE(play.has_value()) << r.eventsText();
    ASSERT_EQ(play->get("placement"), kSecond);  // the second placement at launch
    const auto rewarded = r.first("ad", play->tick, "what", "play");
    ASSERT_TRUE(rewarded.has_value()) << r.eventsText();
    EXPECT_EQ(rewarded->tick, kAccepted);
    EXPECT_EQ(rewarded->get("placement"), kRewarded);

    const auto finished = r.first("ad", kAccepted, "what", "finished");
    ASSERT_TRUE(finished.has_value()) << r.eventsText();
    EXPECT_EQ(finished->tick, c.endsAt);
    EXPECT_EQ(finished->get("placement"), kRewarded);
    EXPECT_EQ(finished->get("completed"), c.completed ? "true" : "false");
    EXPECT_EQ(finished->get("clicked"), c.clicked ? "true" : "false");

    // The reward sets the count shown; a skip without a click shows nothing new.
    std::vector<GameEvent> diamonds;
    for (const GameEvent& e : r.all("diamonds"))
      if (e.tick > kAccepted) diamonds.push_back(e);
    if (c.diamonds) {
      ASSERT_EQ(diamonds.size(), 1u) << r.eventsText();
      EXPECT_EQ(diamonds[0].tick, c.endsAt);
      EXPECT_EQ(diamonds[0].get("count"), c.diamonds);
    } else {
      EXPECT_TRUE(diamonds.empty()) << r.eventsText();
    }

    const auto continued = r.all("continue");
    ASSERT_EQ(continued.size(), 1u) << r.eventsText();
    EXPECT_EQ(continued[0].tick, c.endsAt);
    EXPECT_EQ(continued[0].get("how"), "video");

    // The offer is hidden and no menu comes back while the run goes on.
    const auto hidden = r.first("menu", kAccepted, "name", "ADContinuePanel");
    ASSERT_TRUE(hidden.has_value()) << r.eventsText();
    EXPECT_EQ(hidden->tick, c.endsAt);
    EXPECT_EQ(hidden->get("shown"), "false");
    for (const GameEvent& e : r.all("menu")) {
      if (e.tick > lossTick && e.tick <= c.endsAt + 40 && e.get("shown") == "true") {
        EXPECT_EQ(e.get("name"), "ADContinuePanel") << e.line;
      }
    }

    // The ball comes back over the planet of its last landing and lands on it again.
    const auto before = r.last("landing", lossTick);
    const auto after = r.first("landing", c.endsAt - 1);
    ASSERT_TRUE(before && after) << r.eventsText();
    EXPECT_EQ(after->get("y"), before->get("y"));
    EXPECT_LE(after->tick, c.endsAt + 30);
    const auto tap = r.first("tap", c.endsAt);
    ASSERT_TRUE(tap.has_value()) << r.eventsText();
    EXPECT_EQ(tap->tick, c.endsAt + 40);
  }
}

TEST(RewardedContinue, WithNoVideoReadyAcceptingDoesNothingAndTheOfferStays) {
  GameRun game;
  const GameRunResult r = game.run(config(0.0), kLoseThenAccept + "380 press ad-yes\n420 tap\n", 500);
  expectLostWithoutDiamonds(r);
  EXPECT_TRUE(r.all("ad", "what", "playable").empty()) << r.eventsText();
  EXPECT_TRUE(r.all("ad", "what", "play").empty()) << r.eventsText();
  EXPECT_TRUE(r.all("continue").empty()) << r.eventsText();
  EXPECT_TRUE(r.all("diamonds").empty()) << r.eventsText();
  EXPECT_FALSE(r.first("tap", 300).has_value()) << "the ball stays lost\n" << r.eventsText();
  // The offer was opened and never closed: its last menu event is the one that showed it.
  std::optional<GameEvent> lastOffer;
  for (const GameEvent& e : r.all("menu", "name", "ADContinuePanel")) lastOffer = e;
  ASSERT_TRUE(lastOffer.has_value());
  EXPECT_EQ(lastOffer->get("shown"), "true");
  EXPECT_EQ(r.last("menu")->line, lastOffer->line);
}

TEST(RewardedContinue, TheEndOfTheSecondPlacementChangesNothing) {
  // The second placement plays from tick 31; its call to action is taken, and it ends at launch
  // (a 2 s video watched out) or, with a 4 s video, is skipped while the menu waits beneath it.
  GameRun game;
  {
    SCOPED_TRACE("at launch, before any run");
    const GameRunResult r = game.run(config(), "60 press ad-cta\n250 press start\n", 400);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const auto finished = r.first("ad", 0, "what", "finished");
    ASSERT_TRUE(finished.has_value()) << r.eventsText();
    EXPECT_EQ(finished->get("placement"), kSecond);
    EXPECT_EQ(finished->get("clicked"), "true");
    EXPECT_EQ(finished->tick, 151u);
    EXPECT_TRUE(r.all("diamonds").empty()) << r.eventsText();
    EXPECT_TRUE(r.all("continue").empty()) << r.eventsText();
    for (const GameEvent& e : r.all("menu")) EXPECT_TRUE(e.tick == 1 || e.tick == 250) << e.line;
    // The run that follows starts from the beginning: the ball falls onto the planet at the origin.
    const auto landing = r.first("landing", 250);
    ASSERT_TRUE(landing.has_value()) << r.eventsText();
    EXPECT_EQ(landing->get("y"), "0");
    EXPECT_EQ(landing->get("score"), "0");
  }
  {
    SCOPED_TRACE("the menu beneath the playing video cannot be pressed");
    const GameRunResult r = game.run(config(1.0, 4), "35 press start\n40 tap\n140 press ad-skip\n150 press start\n", 300);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const auto finished = r.first("ad", 0, "what", "finished");
    ASSERT_TRUE(finished.has_value()) << r.eventsText();
    EXPECT_EQ(finished->get("placement"), kSecond);
    EXPECT_EQ(finished->tick, 140u);
    EXPECT_TRUE(r.all("diamonds").empty()) << r.eventsText();
    EXPECT_TRUE(r.all("continue").empty()) << r.eventsText();
    EXPECT_FALSE(r.first("tap").has_value()) << r.eventsText();
    const auto started = r.first("run-started");
    ASSERT_TRUE(started.has_value()) << r.eventsText();
    EXPECT_EQ(started->tick, 150u) << "the press at 35 lay under the video\n" << r.eventsText();
  }
}

TEST(RewardedContinue, NothingBeneathThePlayingVideoCanBePressedOrTapped) {
  GameRun game;
  // A refusal of the covered offer and taps while the video plays reach nothing; the clicked
  // video then pays 2 and continues the run.
  const GameRunResult r = game.run(config(), kLoseThenAccept + "372 press ad-cta\n380 tap\n390 press ad-no\n", 560);
  expectLostWithoutDiamonds(r);
  const auto finished = r.first("ad", kAccepted, "what", "finished");
  ASSERT_TRUE(finished.has_value()) << r.eventsText();
  EXPECT_EQ(finished->get("placement"), kRewarded);
  EXPECT_EQ(finished->get("clicked"), "true");
  const auto tap = r.first("tap", kAccepted);
  EXPECT_TRUE(!tap || tap->tick > finished->tick) << "a tap reached the ball under the video\n" << r.eventsText();
  EXPECT_FALSE(r.first("menu", kAccepted, "name", "RestartMenu").has_value()) << r.eventsText();
  const auto diamonds = r.all("diamonds");
  ASSERT_EQ(diamonds.size(), 1u) << r.eventsText();
  EXPECT_EQ(diamonds[0].get("count"), "2");
  ASSERT_EQ(r.all("continue").size(), 1u) << r.eventsText();
}

TEST(RewardedContinue, TheRewardIsUploadedOnceAndTheServiceCountBecomesTheStoredOne) {
  // The real service on loopback, in real time so that its replies arrive while the game runs. The
  // game plays until the upload's reply has come, however long the jobs ahead of it take on this
  // machine (the launch's login hashes a password on the service).
  GameRun game;
  const std::string dev = (game.dir() / "dev").string();
  ASSERT_EQ(servicetest::CloudProcess::run({"--init-dev", dev}, {}).exitCode, 0);
  const servicetest::CloudProcess cloud(dev + "/cloud.toml", {{"ORBIT_HOP_CLOUD_port", "0"}},
                                        (game.dir() / "cloud.err").string());
  std::ifstream devConfig(dev + "/game.toml");
  std::ostringstream toml;
  toml << devConfig.rdbuf()
       << "placementID = \"" << kRewarded << "\"\nbannerPlacementID = \"" << kSecond << "\"\n"
       << "[ads]\nfill_delay_ms = 500\nvideo_seconds = 2\nskip_after_seconds = 1\n";
  std::ofstream(game.dir() / "game.toml") << toml.str();
  std::ofstream(game.dir() / "script.txt") << kLoseThenAccept << "372 press ad-cta\n";
  onlinetest::Launch launch;
  launch.config = (game.dir() / "game.toml").string();
  launch.prefs = game.prefsFile();
  launch.deviceId = "ads-test-device";
  launch.script = (game.dir() / "script.txt").string();
  launch.env = {{"ORBIT_HOP_UrlMcm", cloud.baseUrl()}};
  launch.extraArgs = {"--seed", "7"};
  onlinetest::GameProcess process(launch, game.dir().string(), "rewarded");
  const bool replied = process.waitFor(
      [](const onlinetest::Events& e) { return !onlinetest::ofJob(e, "reply", "UploadDiamondTask").empty(); });
  const int exitCode = process.stop();
  const GameRunResult r = GameRunResult::read(exitCode, process.eventsFile(), game.dir() / "rewarded.log");
  ASSERT_TRUE(replied) << r.eventsText() << r.log;
  expectLostWithoutDiamonds(r);
  const auto finished = r.first("ad", kAccepted, "what", "finished");
  ASSERT_TRUE(finished.has_value()) << r.eventsText();
  EXPECT_EQ(finished->get("clicked"), "true");

  const auto uploads = r.all("request", "job", "UploadDiamondTask");
  ASSERT_EQ(uploads.size(), 1u) << r.eventsText();
  // Queued when the video finished; sent when the jobs queued before it are done.
  EXPECT_GE(uploads[0].tick, finished->tick);
  const auto reply = r.first("reply", 0, "job", "UploadDiamondTask");
  ASSERT_TRUE(reply.has_value()) << r.eventsText() << r.log;
  EXPECT_EQ(reply->get("ok"), "true") << r.log;
  // The count stored on the device is the one the service now holds for the player.
  EXPECT_EQ(platform::Prefs(game.prefsFile()).getInt("DIAMOND", -1), 2) << r.log;
}
