// High score and diamonds between the real game binary and the real service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "GameProcess.h"
#include "OnlineService.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {

TEST(ScoreSyncFlow, EachLandingAboveTheHighScoreUploadsItOnceAndTheServiceListsIt) {
  OnlineService service;
  const std::string prefs = service.file("p.prefs");
  const std::string id = service.launchToMakeAccount(prefs, "climber");
  ASSERT_FALSE(id.empty());

  Launch launch = service.launch(prefs, "climber");
  launch.autoplay = true;
  launch.script = writeScript(service.file("start.script"), {"2 press start"});
  GameProcess game(launch, service.file(""), "climb");
  ASSERT_TRUE(game.waitFor([&](const Events& e) {
    return ofJob(e, "reply", "UploadHighScoreTask").size() >= 3 && allReplied(e);
  })) << game.log();
  EXPECT_EQ(game.stop(), 0);
  const Events all = game.events();

  // Replay what the device did. Every landing above the best raises it and sends exactly one upload
  // of the new value. The jobs run one at a time, so the record read at launch holds the value of the
  // last upload answered before it (none yet, or some, when landings came before the login's reply);
  // the device keeps the larger of that and its own best, whose upload is queued already.
  std::vector<int> raises;
  int best = 0, stored = 0;
  std::size_t answered = 0;
  for (const Json& e : all) {
    if (e["event"] == "reply" && e["job"] == "GetUserTask") best = std::max(best, stored);
    if (e["event"] == "reply" && e["job"] == "UploadHighScoreTask") {
      EXPECT_TRUE(e["ok"]) << e.dump();
      ASSERT_LT(answered, raises.size()) << "a reply to an upload that was never sent";
      stored = raises[answered++];
    }
    if (e["event"] == "landing") {
      const float y = e["y"].get<float>();
      if (y > static_cast<float>(best)) {
        best = static_cast<int>(std::ceil(y));
        raises.push_back(best);
      }
    }
  }
  EXPECT_EQ(ofJob(all, "request", "UploadHighScoreTask").size(), raises.size());
  ASSERT_GE(answered, 3u);

  // The service holds the value of the last upload that was answered, or of the one still on its way
  // when the game quit (it may have landed after all), and lists it.
  const int atService = serviceInt(service.read(id).score);
  EXPECT_TRUE(atService == stored || (answered < raises.size() && atService == raises[answered]))
      << atService << " at the service; answered " << stored;
  bool listed = false;
  for (const CreateUserRsp& r : service.leaderboard()) listed |= r.id == id && serviceInt(r.score) == atService;
  EXPECT_TRUE(listed);
  // The device keeps the best as it stood when the game quit.
  EXPECT_EQ(platform::Prefs(prefs).getInt("HIGHSCORE"), best) << game.log();
}

TEST(ScoreSyncFlow, DiamondsAreShownAndStoredAtOnceAndAContinueSpendsOne) {
  OnlineService service;
  const std::string prefs = service.file("p.prefs");
  const std::string id = service.launchToMakeAccount(prefs, "spender");
  ASSERT_FALSE(id.empty());
  constexpr int kOwned = 3;
  service.setDiamond(id, kOwned);
  {
    platform::Prefs p(prefs);
    p.setInt("DIAMOND", kOwned);
    ASSERT_TRUE(p.flush());
  }

  // Taps that soon lose the ball, and a diamond continue after each loss, until no diamond is
  // left and the video offer opens instead (presses of hidden controls are ignored, and so is a
  // press within 30 ticks of its panel opening: after the loss, after Continue).
  std::vector<std::string> script = {"2 press start"};
  for (int t = 20; t < 9000; t += 100) {
    script.push_back(std::to_string(t) + " tap");
    script.push_back(std::to_string(t + 55) + " press continue");
    script.push_back(std::to_string(t + 90) + " press diamond-yes");
  }
  Launch launch = service.launch(prefs, "spender");
  launch.script = writeScript(service.file("spend.script"), script);
  GameProcess game(launch, service.file(""), "spend");
  auto videoOffered = [](const Events& e) {
    for (const Json& m : withEvent(e, "menu"))
      if (m["name"] == "ADContinuePanel" && m["shown"] == true) return true;
    return false;
  };
  Events seen;
  ASSERT_TRUE(game.waitFor([&](const Events& e) {
    seen = e;
    return videoOffered(e) && allReplied(e);
  })) << game.log();
  EXPECT_EQ(game.stop(), 0);

  // Replay the count on the device: the record read, queued at launch, sets it unless a pickup or
  // continue came after the launch (their uploads queue behind the read, which cannot carry them),
  // every pickup adds one and every continue spends one at once, and the service's replies,
  // echoing what was sent, change nothing.
  int stored = kOwned;
  int shown = -1;
  int continues = 0;
  bool changedSinceLaunch = false;
  std::deque<int> sent;
  for (const Json& e : seen) {
    const std::string what = e["event"];
    if (what == "diamonds") shown = e["count"];
    if (what == "reply" && e["job"] == "GetUserTask" && !changedSinceLaunch) stored = kOwned;
    if (what == "diamond-collected" || what == "continue") changedSinceLaunch = true;
    if (what == "diamond-collected") {
      EXPECT_EQ(e["count"], stored + 1) << "a pickup adds one to the stored count at once";
      stored = e["count"];
      sent.push_back(stored);
    }
    if (what == "continue" && e["how"] == "diamond") {
      EXPECT_EQ(shown, stored - 1) << "a continue spends one of the stored count at once";
      stored = shown;
      sent.push_back(stored);
      ++continues;
    }
    if (what == "reply" && e["job"] == "UploadDiamondTask") {
      ASSERT_TRUE(e["ok"]);
      ASSERT_FALSE(sent.empty()) << "a reply to an upload of no change, at " << e.dump() << "\n" << Json(seen).dump();
      sent.pop_front();
    }
    if (what == "menu" && e["name"] == "ADContinuePanel" && e["shown"] == true) {
      EXPECT_LT(stored, 1) << "the video is offered only when no diamond is stored";
    }
  }
  EXPECT_GE(continues, kOwned);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(platform::Prefs(prefs).getInt("DIAMOND"), stored);
  EXPECT_EQ(serviceInt(service.read(id).diamond), stored);
}

}  // namespace onlinetest
