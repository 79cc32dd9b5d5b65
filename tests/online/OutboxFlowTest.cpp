// Progress made offline reaches the service: the real game binary climbs online, then with the
// service stopped, is killed while the outbox sends, and launches online again; the device and the
// real service end at the offline best and diamond count, each counted once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BoundedWait.h"
#include "GameProcess.h"
#include "OnlineService.h"
#include "RecordingServer.h"
#include "TestCertificate.h"
#include "online/DecimalText.h"
#include "online/Outbox.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {
namespace {

int serviceInt(const std::optional<std::string>& text) {
  return text && !text->empty() ? ParseDecimalInt32(*text).value_or(-1) : 0;
}

int highestLanding(const Events& events) {
  int best = 0;
  for (const Json& e : withEvent(events, "landing")) best = std::max(best, e["score"].get<int>());
  return best;
}

}  // namespace

TEST(OutboxFlow, AnOfflineClimbReachesTheServiceAtTheNextOnlineLaunchAlsoAfterAKilledSend) {
  OnlineService service;
  const std::string prefs = service.file("p.prefs");
  const std::string device = "offline-climber";

  // Online: the account, and a first climb that the service hears about.
  {
    GameProcess first(service.launch(prefs, device), service.file(""), "register");
    ASSERT_TRUE(first.waitFor(accountJobsDone)) << first.log();
    EXPECT_EQ(first.stop(), 0);
  }
  const std::string id = platform::Prefs(prefs).getString("USERID");
  ASSERT_FALSE(id.empty());
  const std::string startScript = writeScript(service.file("start.script"), {"2 press start"});
  {
    Launch launch = service.launch(prefs, device);
    launch.autoplay = true;
    launch.script = startScript;
    GameProcess online(launch, service.file(""), "online-climb");
    ASSERT_TRUE(online.waitFor([](const Events& e) {
      int acknowledged = 0;
      for (const Json& r : ofJob(e, "reply", "UploadHighScoreTask")) acknowledged += r["ok"] == true;
      return acknowledged >= 2 && allReplied(e);
    })) << online.log();
    EXPECT_EQ(online.stop(), 0);
  }
  const int onlineBest = platform::Prefs(prefs).getInt("HIGHSCORE");
  ASSERT_GT(onlineBest, 0);
  EXPECT_EQ(serviceInt(service.read(id).score), onlineBest);

  // Offline: the service is stopped (and its address refuses), the climb goes higher, diamonds are
  // picked up, every upload fails; an orderly quit.
  service.stop();
  const RefusingPort refused;
  {
    Launch launch = service.launch(prefs, device, "https://127.0.0.1:" + std::to_string(refused.port()) + "/mcm/api");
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
  }

  // The service is back. A launch killed as soon as its first outbox upload has left (its reply may
  // or may not have come back), then a launch that runs until the outbox is empty.
  service.start();
  {
    GameProcess cut(service.launch(prefs, device), service.file(""), "killed-while-sending");
    ASSERT_TRUE(cut.waitFor([](const Events& e) { return !ofJob(e, "request", "UploadHighScoreTask").empty(); }))
        << cut.log();
    cut.kill();
  }
  {
    GameProcess back(service.launch(prefs, device), service.file(""), "online-again");
    // This launch sends what still waits (all of it, or only the count when the cut launch's first
    // acknowledgement reached the disk in time), until the outbox on disk is empty.
    ASSERT_TRUE(back.waitFor([&](const Events& e) {
      if (!accountJobsDone(e)) return false;
      const platform::Prefs onDisk(prefs);
      return !onDisk.has(Outbox::kBestKey) && !onDisk.has(Outbox::kDiamondKey);
    })) << back.log();
    EXPECT_EQ(back.stop(), 0);
  }
  const platform::Prefs final(prefs);
  EXPECT_EQ(final.getInt("HIGHSCORE"), offlineBest);
  EXPECT_EQ(final.getInt("DIAMOND"), offlineDiamonds);
  EXPECT_FALSE(final.has(Outbox::kBestKey));
  EXPECT_FALSE(final.has(Outbox::kDiamondKey));
  const CreateUserRsp atService = service.read(id);
  EXPECT_EQ(serviceInt(atService.score), offlineBest);
  EXPECT_EQ(serviceInt(atService.diamond), offlineDiamonds) << "an absolute count: sent again, counted once";
}

}  // namespace onlinetest
