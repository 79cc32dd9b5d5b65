// Progress made offline reaches the service: the real game binary climbs online, then with the
// service stopped, is killed while the outbox sends, and launches online again; the device and the
// real service (with its defaults: only the owner writes, only replayed runs are shown) end at the
// offline best and diamond count, each counted once, and the run that reached the best is verified.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "GameProcess.h"
#include "OnlineService.h"
#include "RecordingServer.h"
#include "TestCertificate.h"
#include "online/Outbox.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {
namespace {

int highestLanding(const Events& events) {
  int best = 0;
  for (const Json& e : withEvent(events, "landing")) best = std::max(best, e["score"].get<int>());
  return best;
}

int acknowledged(const Events& events, const std::string& job) {
  int ok = 0;
  for (const Json& r : ofJob(events, "reply", job)) ok += r["ok"] == true;
  return ok;
}

bool outboxEmpty(const platform::Prefs& p) {
  return !p.has(Outbox::kBestKey) && !p.has(Outbox::kDiamondKey) && !p.has(Outbox::kRunKey);
}

// The record read at launch is done, nothing is on its way, and the outbox on disk is empty.
bool settled(const Events& events, const std::string& prefs) {
  return accountJobsDone(events) && outboxEmpty(platform::Prefs(prefs));
}

bool onTheBoard(OnlineService& service, const std::string& id, int score) {
  for (const CreateUserRsp& r : service.leaderboard())
    if (r.id == id) return serviceInt(r.score) == score;
  return false;
}

// The URLs of the requests a job sent, in order.
std::vector<std::string> requestPaths(const Events& events, const std::string& job) {
  std::vector<std::string> out;
  for (const Json& r : ofJob(events, "request", job)) out.push_back(r["url"]);
  return out;
}

}  // namespace

TEST(OutboxFlow, AnOfflineClimbReachesTheServiceAtTheNextOnlineLaunchAlsoAfterAKilledSend) {
  OnlineService service(/*verifiedBoard=*/true);
  const std::string prefs = service.file("p.prefs");
  const std::string device = "offline-climber";

  // Online: the account, and a first climb that the service hears about.
  const std::string id = service.launchToMakeAccount(prefs, device);
  ASSERT_FALSE(id.empty());
  const std::string startScript = writeScript(service.file("start.script"), {"2 press start"});
  {
    Launch launch = service.launch(prefs, device);
    launch.autoplay = true;
    launch.script = startScript;
    GameProcess online(launch, service.file(""), "online-climb");
    ASSERT_TRUE(online.waitFor([](const Events& e) {
      return acknowledged(e, "UploadHighScoreTask") >= 2 && acknowledged(e, "UploadRunTask") >= 1 && allReplied(e);
    })) << online.log();
    EXPECT_EQ(online.stop(), 0);
  }
  // The climb quit while bests were still going up: a launch without play sends what waits.
  {
    GameProcess idle(service.launch(prefs, device), service.file(""), "online-settle");
    ASSERT_TRUE(idle.waitFor([&](const Events& e) { return settled(e, prefs); })) << idle.log();
    EXPECT_EQ(idle.stop(), 0);
  }
  const int onlineBest = platform::Prefs(prefs).getInt("HIGHSCORE");
  ASSERT_GT(onlineBest, 0);
  EXPECT_EQ(serviceInt(service.read(id).score), onlineBest) << "the replayed run reaches the device's best";
  EXPECT_TRUE(onTheBoard(service, id, onlineBest));

  // Offline: the service is stopped (and its address refuses), the climb goes higher, diamonds are
  // picked up, every upload fails; an orderly quit.
  service.stop();
  {
    Launch launch = service.launch(prefs, device, refusedMcmUrl());
    launch.autoplay = true;
    launch.script = startScript;
    GameProcess offline(launch, service.file(""), "offline-climb");
    ASSERT_TRUE(offline.waitFor([&](const Events& e) {
      return highestLanding(e) > onlineBest && !withEvent(e, "diamond-collected").empty();
    })) << offline.log();
    EXPECT_EQ(offline.stop(), 0);
    for (const Json& r : withEvent(offline.events(), "reply")) EXPECT_FALSE(r["ok"]) << r.dump();
  }
  const platform::Prefs afterOffline(prefs);
  const int offlineBest = afterOffline.getInt("HIGHSCORE");
  const int offlineDiamonds = afterOffline.getInt("DIAMOND");
  EXPECT_GT(offlineBest, onlineBest);
  EXPECT_EQ(afterOffline.getInt(Outbox::kBestKey, -1), offlineBest);
  EXPECT_EQ(afterOffline.getInt(Outbox::kDiamondKey, -1), offlineDiamonds);
  EXPECT_EQ(afterOffline.getInt(Outbox::kRunBestKey, -1), offlineBest) << "the run that reached it waits too";
  EXPECT_FALSE(afterOffline.getString(Outbox::kRunKey).empty());

  // A launch whose first upload the service never answers, killed while that upload is on its way:
  // what waits is still waiting, nothing else changed.
  {
    const TestCertificate cert;
    RecordingServer held(cert);
    held.setResponder([&](const httplib::Request& req, httplib::Response& res) {
      if (req.path.ends_with("/login")) {
        res.set_content(R"({"id":"token","userId":")" + id + R"("})", "application/json");
      } else if (req.method == "GET") {
        res.set_content(R"({"id":")" + id + R"(","email":"n","score":")" + std::to_string(onlineBest) +
                            R"(","diamond":"0"})",
                        "application/json");
      } else {
        held.holdUntilStopped();
      }
    });
    Launch launch = service.launch(prefs, device, held.baseUrl() + "/mcm/api");
    launch.env.emplace_back("ORBIT_HOP_ca_file", cert.certFile());
    GameProcess killed(launch, service.file(""), "killed-while-held");
    ASSERT_TRUE(testsupport::waitUntil([&] {
      for (const RecordedRequest& r : held.requests())
        if (r.method == "POST" && r.path.ends_with("/user/" + id)) return true;
      return false;
    })) << killed.log();
    killed.kill();
    const auto requests = held.requests();
    EXPECT_EQ(requests.back().rawBody(), R"({"score":")" + std::to_string(offlineBest) + R"(","_method":"PUT"})");
  }
  {
    const platform::Prefs afterKill(prefs);
    EXPECT_EQ(afterKill.getInt("HIGHSCORE"), offlineBest);
    EXPECT_EQ(afterKill.getInt("DIAMOND"), offlineDiamonds) << "the record read's 0 did not undo the waiting count";
    EXPECT_EQ(afterKill.getInt(Outbox::kBestKey, -1), offlineBest);
    EXPECT_EQ(afterKill.getInt(Outbox::kDiamondKey, -1), offlineDiamonds);
    EXPECT_EQ(afterKill.getString(Outbox::kRunKey), afterOffline.getString(Outbox::kRunKey));
  }

  // The service is back. A launch killed as soon as its first outbox upload has left (its reply may
  // or may not have come back), one killed as soon as the run has left (or, when the cut launch got
  // that far, once nothing waits), then a launch that runs until the outbox is empty.
  service.start();
  {
    GameProcess cut(service.launch(prefs, device), service.file(""), "killed-while-sending");
    ASSERT_TRUE(cut.waitFor([](const Events& e) { return !ofJob(e, "request", "UploadHighScoreTask").empty(); }))
        << cut.log();
    cut.kill();
  }
  {
    GameProcess cut(service.launch(prefs, device), service.file(""), "killed-while-verifying");
    ASSERT_TRUE(cut.waitFor([&](const Events& e) {
      return !ofJob(e, "request", "UploadRunTask").empty() || settled(e, prefs);
    })) << cut.log();
    cut.kill();
  }
  {
    GameProcess back(service.launch(prefs, device), service.file(""), "online-again");
    // This launch sends what still waits (all of it, or less when a cut launch's acknowledgements
    // reached the disk in time), until the outbox on disk is empty.
    ASSERT_TRUE(back.waitFor([&](const Events& e) { return settled(e, prefs); })) << back.log();
    EXPECT_EQ(back.stop(), 0);
  }
  const platform::Prefs final(prefs);
  EXPECT_EQ(final.getInt("HIGHSCORE"), offlineBest);
  EXPECT_EQ(final.getInt("DIAMOND"), offlineDiamonds);
  EXPECT_TRUE(outboxEmpty(final));
  EXPECT_FALSE(final.has(Outbox::kRunBestKey));
  const CreateUserRsp atService = service.read(id);
  EXPECT_EQ(serviceInt(atService.score), offlineBest) << "the offline run, replayed by the service";
  EXPECT_EQ(serviceInt(atService.diamond), offlineDiamonds) << "an absolute count: sent again, counted once";
  EXPECT_TRUE(onTheBoard(service, id, offlineBest));
}

TEST(OutboxFlow, AClimbBeforeTheFirstRegistrationIsSentAsTheOwnerOnceTheAccountIsMade) {
  OnlineService service(/*verifiedBoard=*/true);
  const std::string prefs = service.file("p.prefs");
  const std::string device = "first-offline";

  // The very first launch is offline: no account, the climb and its pickups wait on the device.
  {
    Launch launch = service.launch(prefs, device, refusedMcmUrl());
    launch.autoplay = true;
    launch.script = writeScript(service.file("start.script"), {"2 press start"});
    GameProcess offline(launch, service.file(""), "first-offline");
    ASSERT_TRUE(offline.waitFor([](const Events& e) {
      return highestLanding(e) > 200 && !withEvent(e, "diamond-collected").empty();
    })) << offline.log();
    EXPECT_EQ(offline.stop(), 0);
  }
  const platform::Prefs afterOffline(prefs);
  EXPECT_FALSE(afterOffline.has("USERID"));
  const int best = afterOffline.getInt("HIGHSCORE");
  const int diamonds = afterOffline.getInt("DIAMOND");
  ASSERT_GT(best, 200);
  ASSERT_GT(diamonds, 0);
  EXPECT_EQ(afterOffline.getInt(Outbox::kRunBestKey, -1), best);

  // Online: the registration's reply lets the outbox send before the launch's login, so the service
  // refuses the first update (no session yet); that job logs in and sends its update once more, and
  // the next one goes with the session it got.
  GameProcess online(service.launch(prefs, device), service.file(""), "first-online");
  ASSERT_TRUE(online.waitFor([&](const Events& e) { return settled(e, prefs); })) << online.log();
  EXPECT_EQ(online.stop(), 0);
  const Events events = online.events();
  const std::string id = platform::Prefs(prefs).getString("USERID");
  ASSERT_FALSE(id.empty());
  const std::string record = service.baseUrl() + "/user/" + id;
  const std::vector<std::string> bestPaths = requestPaths(events, "UploadHighScoreTask");
  ASSERT_GE(bestPaths.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(bestPaths.begin(), bestPaths.begin() + 3),
            (std::vector<std::string>{record, service.baseUrl() + "/user/login", record}));
  const std::vector<Json> bestReplies = ofJob(events, "reply", "UploadHighScoreTask");
  ASSERT_FALSE(bestReplies.empty());
  EXPECT_EQ(bestReplies.front()["requests"], 3) << "one reply handled for the refusal, the login and the retry";
  const std::vector<Json> countReplies = ofJob(events, "reply", "UploadDiamondTask");
  ASSERT_FALSE(countReplies.empty());
  EXPECT_EQ(countReplies.front()["requests"], 1);
  EXPECT_EQ(requestPaths(events, "UploadDiamondTask").front(), record);
  for (const Json& r : withEvent(events, "reply")) EXPECT_TRUE(r["ok"]) << r.dump();

  const platform::Prefs final(prefs);
  EXPECT_EQ(final.getInt("HIGHSCORE"), best);
  EXPECT_EQ(final.getInt("DIAMOND"), diamonds);
  EXPECT_FALSE(final.getString("TOKEN").empty());
  const CreateUserRsp atService = service.read(id);
  EXPECT_EQ(serviceInt(atService.score), best) << "the offline run, replayed by the service";
  EXPECT_EQ(serviceInt(atService.diamond), diamonds) << "the count as the device kept it, once";
  EXPECT_TRUE(onTheBoard(service, id, best));
}

}  // namespace onlinetest
