// Watching the best runs: a run the built-in player climbs on one device, verified by the real service,
// is watched from the leaderboard on another device and plays to the same height with the same landings,
// while nothing of the watching player's own changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProcess.h"
#include "GameProcess.h"
#include "OnlineService.h"

namespace onlinetest {
namespace {

using testsupport::readFile;

// The landings as (y, score) text, in order.
std::vector<std::string> landings(const Events& events) {
  std::vector<std::string> out;
  for (const Json& e : withEvent(events, "landing")) out.push_back(e["y"].dump() + " " + e["score"].dump());
  return out;
}

TEST(WatchRunFlow, ARunVerifiedByTheServiceReplaysOnAnotherDeviceToTheSameLandings) {
  OnlineService service(true);
  const std::string climberPrefs = service.file("climber.prefs");
  const std::string climberId = service.launchToMakeAccount(climberPrefs, "climber");
  ASSERT_FALSE(climberId.empty());
  Launch climb = service.launch(climberPrefs, "climber");
  climb.autoplay = true;
  climb.script = writeScript(service.file("climb.script"), {"2 press start"});
  climb.extraArgs = {"--seed", "5"};
  GameProcess climber(climb, service.file(""), "climb");
  // Far enough for diamonds on the way: a watched pickup must stay the climber's.
  ASSERT_TRUE(climber.waitFor([](const Events& e) {
    return ofJob(e, "reply", "UploadRunTask").size() >= 6 && withEvent(e, "diamond-collected").size() >= 2 && allReplied(e);
  }))
      << climber.log();
  EXPECT_EQ(climber.stop(), 0);
  const Events climbed = climber.events();

  // The board shows the height the service's replay reached, with the run kept to watch.
  int verified = -1;
  for (const CreateUserRsp& row : service.leaderboard())
    if (row.id == climberId && row.runId) verified = serviceInt(row.score);
  ASSERT_GT(verified, 0);
  // The record proves the session's play up to the landing that first reached that height.
  std::vector<std::string> expected = landings(climbed);
  const auto reached = std::find_if(expected.begin(), expected.end(), [&](const std::string& l) {
    return l.substr(l.find(' ') + 1) == std::to_string(verified);
  });
  if (reached != expected.end()) expected.erase(reached + 1, expected.end());
  ASSERT_EQ(expected.back().substr(expected.back().find(' ') + 1), std::to_string(verified));

  const std::string watcherPrefs = service.file("watcher.prefs");
  ASSERT_FALSE(service.launchToMakeAccount(watcherPrefs, "watcher").empty());
  // Watch is pressed until the row is there to take it (after the login, the record read and the
  // leaderboard's reply), for as long as the wait below lasts at 60 ticks a second.
  std::vector<std::string> script = {"30 press leaderboard"};
  for (int t = 100; t < 5 * 60 * 60; t += 50) script.push_back(std::to_string(t) + " leaderboard-watch 1");
  constexpr int kFastAt = 300;
  script.push_back(std::to_string(kFastAt) + " press replay-fast");
  Launch watch = service.launch(watcherPrefs, "watcher");
  watch.script = writeScript(service.file("watch.script"), script);
  GameProcess watcher(watch, service.file(""), "watch");
  std::string before;
  ASSERT_TRUE(watcher.waitFor([&](const Events& e) {
    if (before.empty() && !withEvent(e, "replay-started").empty()) before = readFile(watcherPrefs);
    return !withEvent(e, "replay-ended").empty();
  })) << watcher.log();
  EXPECT_EQ(watcher.stop(), 0);
  const Events watched = watcher.events();

  const Json started = withEvent(watched, "replay-started").at(0), ended = withEvent(watched, "replay-ended").at(0);
  EXPECT_EQ(started["height"], verified);
  EXPECT_EQ(ended["height"], verified) << watcher.log();
  EXPECT_EQ(ended["matched"], true);
  // The landings between the two are the climber's, the same bytes.
  Events during;
  bool inside = false;
  for (const Json& e : watched) {
    if (e["event"] == "replay-started") inside = true;
    if (e["event"] == "replay-ended") inside = false;
    if (inside) during.push_back(e);
  }
  EXPECT_EQ(landings(during), expected);
  EXPECT_FALSE(withEvent(during, "diamond-collected").empty());
  // x4 was pressed once, and took when the replay had been showing long enough by then.
  const bool pressable = started["tick"].get<int>() + 31 <= kFastAt && ended["tick"].get<int>() > kFastAt;
  EXPECT_EQ(withEvent(watched, "replay-speed").size(), pressable ? 1u : 0u);

  // Nothing of the watcher's own moved: its prefs file holds the same bytes, and up to the end of the
  // replay it sent nothing but its launch's login and reads, and the one fetch of the run (a press
  // after the end, before the game was stopped, may fetch it again).
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(readFile(watcherPrefs), before);
  Events untilEnded;
  for (const Json& e : watched) {
    if (e["event"] == "replay-ended") break;
    untilEnded.push_back(e);
  }
  for (const Json& r : withEvent(untilEnded, "request")) {
    const std::string job = r["job"];
    EXPECT_TRUE(job == "LoginTask" || job == "GetUserTask" || job == "GetTopTenTask" || job == "WatchRunTask") << job;
  }
  EXPECT_EQ(ofJob(untilEnded, "request", "WatchRunTask").size(), 1u);
}

}  // namespace
}  // namespace onlinetest
