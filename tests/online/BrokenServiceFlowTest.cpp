// The game against a service that is down, answers garbage, or never answers: it plays on, every
// job finishes, nothing is stored, and the next launch against the real service works.
#include <gtest/gtest.h>

#include "GameProcess.h"
#include "OnlineService.h"
#include "RecordingServer.h"
#include "TestCertificate.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {

TEST(BrokenServiceFlow, PlayGoesOnEveryJobFinishesNothingIsStoredAndTheServiceBackWorks) {
  OnlineService service;
  const TestCertificate cert;
  RecordingServer garbage(cert);
  garbage.setResponder([](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>502 bad gateway</html>", "text/html");
  });
  RecordingServer silent(cert);
  silent.setResponder([&silent](const httplib::Request&, httplib::Response&) { silent.holdUntilStopped(); });

  struct Case {
    std::string name;
    std::string url;
    std::vector<std::string> jobs;  // the jobs asked for, in order, before the first upload
    // The client's time limit: short only where nothing ever answers, so that on a loaded machine
    // a slow answer is never mistaken for none.
    std::string totalTimeoutMs = "30000";
  };
  const RefusingPort refused;
  const std::vector<Case> cases = {
      // No reply at all: the registration hears nothing and queues nothing more this launch.
      {"service down", "https://127.0.0.1:" + std::to_string(refused.port()) + "/mcm/api", {"RegisterTask"}},
      // An answer that is no reply: a failed registration, and login and record read still run.
      {"garbage", garbage.baseUrl() + "/mcm/api", {"RegisterTask", "LoginTask", "GetUserTask"}},
      {"never answers", silent.baseUrl() + "/mcm/api", {"RegisterTask"}, "1500"},
  };

  const std::string boardScript = writeScript(service.file("board.script"), {"2 press leaderboard"});
  const std::string playScript = writeScript(service.file("play.script"), {"2 press start"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string index = std::to_string(&c - cases.data());
    const std::string prefs = service.file("broken-" + index + ".prefs");
    const std::string device = "device-" + index;
    auto brokenLaunch = [&](const std::string& script, bool autoplay) {
      Launch launch = service.launch(prefs, device, c.url);
      launch.env.emplace_back("ORBIT_HOP_ca_file", cert.certFile());
      launch.env.emplace_back("ORBIT_HOP_http_total_timeout_ms", c.totalTimeoutMs);
      launch.script = script;
      launch.autoplay = autoplay;
      return launch;
    };

    // The jobs that follow a failed registration are queued behind the ones already waiting (the
    // leaderboard's, the uploads), so the game is watched until each of them has had its reply.
    const auto accountJobsReplied = [&c](const Events& e) {
      for (const std::string& job : c.jobs)
        if (ofJob(e, "reply", job).empty()) return false;
      return true;
    };

    // The leaderboard opens with no rows.
    GameProcess board(brokenLaunch(boardScript, false), service.file(""), "board-" + index);
    ASSERT_TRUE(board.waitFor([&](const Events& e) {
      return ofJob(e, "reply", "GetTopTenTask").size() == 1 && accountJobsReplied(e) && allReplied(e);
    })) << board.log();
    EXPECT_EQ(board.stop(), 0) << board.log();
    const Events boardEvents = board.events();
    EXPECT_TRUE(withEvent(boardEvents, "rank-row").empty());
    bool panelShown = false;
    for (const Json& m : withEvent(boardEvents, "menu")) panelShown |= m["name"] == "RankPanel" && m["shown"] == true;
    EXPECT_TRUE(panelShown);

    // A run climbs on while every upload fails.
    GameProcess play(brokenLaunch(playScript, true), service.file(""), "play-" + index);
    // Not waiting for the queue to drain: with a silent service the climb queues uploads faster
    // than their time limits let them finish.
    ASSERT_TRUE(play.waitFor([&](const Events& e) {
      return ofJob(e, "reply", "UploadHighScoreTask").size() >= 2 && accountJobsReplied(e);
    })) << play.log();
    EXPECT_EQ(play.stop(), 0) << play.log();
    const Events playEvents = play.events();

    for (const Events* events : {&boardEvents, &playEvents}) {
      std::vector<std::string> jobs;
      for (const Json& r : withEvent(*events, "request"))
        if (r["job"] != "UploadHighScoreTask" && r["job"] != "UploadDiamondTask" && r["job"] != "UploadRunTask" &&
            r["job"] != "GetTopTenTask")
          jobs.push_back(r["job"]);
      EXPECT_EQ(jobs, c.jobs);
      for (const Json& r : withEvent(*events, "reply")) EXPECT_FALSE(r["ok"]) << r.dump();
    }
    // Play never waits: the ball goes on landing while a request is still on its way.
    int pending = 0, landingsWhileWaiting = 0;
    for (const Json& e : playEvents) {
      if (e["event"] == "request") ++pending;
      if (e["event"] == "reply") --pending;
      if (e["event"] == "landing" && pending > 0) ++landingsWhileWaiting;
    }
    EXPECT_GE(withEvent(playEvents, "landing").size(), 3u);
    if (c.name == "never answers") {
      EXPECT_GT(landingsWhileWaiting, 0);
    }
    const platform::Prefs stored(prefs);
    EXPECT_FALSE(stored.has("USERID"));
    EXPECT_FALSE(stored.has("NAME"));
    // Pickups are stored on the device although no reply ever came.
    const std::vector<Json> shownCounts = withEvent(playEvents, "diamonds");
    EXPECT_EQ(stored.getInt("DIAMOND", 0), shownCounts.empty() ? 0 : shownCounts.back()["count"].get<int>());

    // The service is back: the same install registers now.
    GameProcess back(service.launch(prefs, device), service.file(""), "back-" + index);
    ASSERT_TRUE(back.waitFor(accountJobsDone)) << back.log();
    EXPECT_EQ(back.stop(), 0);
    EXPECT_FALSE(platform::Prefs(prefs).getString("USERID").empty());
    EXPECT_FALSE(platform::Prefs(prefs).getString("NAME").empty());
  }
}

}  // namespace onlinetest
