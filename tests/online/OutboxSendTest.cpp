// When the outbox sends what waits: after a request of any job succeeds, and while requests fail,
// on its retry schedule; always the absolute value it holds, and only one upload of each at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JobFixture.h"
#include "app/scene/GameScene.h"
#include "app/tools/GuestWorld.h"
#include "online/GetTopTenTask.h"
#include "online/HighScore.h"
#include "online/LoginTask.h"
#include "online/Outbox.h"
#include "online/OutboxSender.h"
#include "platform/Events.h"
#include "tasks/TaskQueue.h"

namespace onlinetest {
namespace {

using nlohmann::json;

class OutboxSend : public JobFixture {
 protected:
  // The outbox as a launch finds it that played offline before.
  void SetUp() override {
    JobFixture::SetUp();
    store({{"USERID", "u9"}},
          {{"HIGHSCORE", 900}, {Outbox::kBestKey, 900}, {"DIAMOND", 4}, {Outbox::kDiamondKey, 4}});
  }
  // A service that fails the first `failing` requests with a 500 and then answers each update with
  // the record it would hold, and the leaderboard with no rows.
  void serve(int failing) {
    server->setResponder([this, failing](const httplib::Request& req, httplib::Response& res) {
      if (answered++ < failing) {
        res.status = 500;
        return;
      }
      if (req.method == "GET") {
        res.set_content("[]", "application/json");
        return;
      }
      json record = json::parse(req.body);
      record.erase("_method");
      record["id"] = "u9";
      res.set_content(record.dump(), "application/json");
    });
  }
  std::vector<std::string> updateBodies() const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : server->requests())
      if (r.requestLine() == "POST /mcm/api/user/u9 HTTP/1.1") out.push_back(r.rawBody());
    return out;
  }
  bool outboxEmpty() const { return !prefs->has(Outbox::kBestKey) && !prefs->has(Outbox::kDiamondKey); }

  void TearDown() override {
    OutboxSender::SetRunUpload(nullptr);
    JobFixture::TearDown();
  }

  std::atomic<int> answered = 0;
  const std::string bestBody = R"({"score":"900","_method":"PUT"})";
  const std::string countBody = R"({"diamond":"4","_method":"PUT"})";
};

}  // namespace

TEST_F(OutboxSend, ASuccessOfAnyJobSendsWhatWaitsOnceEachAndTheAcknowledgementsEmptyTheOutbox) {
  serve(0);
  const std::size_t before = server->requests().size();
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetTopTenTask>());
  tickUntilIdle();
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), before + 3);
  EXPECT_EQ(requests[before].method, "GET");
  EXPECT_EQ(updateBodies(), (std::vector<std::string>{bestBody, countBody}));
  const platform::Prefs disk = onDisk();
  EXPECT_FALSE(disk.has(Outbox::kBestKey));
  EXPECT_FALSE(disk.has(Outbox::kDiamondKey));
  EXPECT_EQ(disk.getInt("HIGHSCORE"), 900);
  EXPECT_EQ(disk.getInt("DIAMOND"), 4);

  // Nothing waits now: the next success sends nothing more.
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetTopTenTask>());
  tickUntilIdle();
  EXPECT_EQ(server->requests().size(), before + 4);
}

TEST_F(OutboxSend, WhileTheServiceFailsTheOutboxTriesAgainOnItsScheduleUntilItIsAcknowledged) {
  // The login, then one try of each upload, fail; the outbox tries again by itself.
  serve(3);
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::LoginTask>());
  // The retries wait out their schedule: a wider guard.
  tickUntil([&] { return outboxEmpty() && !HTTPTaskQueue::TaskQueue::Default().IsRunning(); }, std::chrono::seconds(120));

  // The same absolute values every time, each upload alone on its way: a failed best, a failed
  // count, then both again.
  EXPECT_EQ(updateBodies(), (std::vector<std::string>{bestBody, countBody, bestBody, countBody}));
  EXPECT_EQ(prefs->getInt("HIGHSCORE"), 900);
  EXPECT_EQ(prefs->getInt("DIAMOND"), 4);
  const platform::Prefs disk = onDisk();
  EXPECT_FALSE(disk.has(Outbox::kBestKey));
  EXPECT_FALSE(disk.has(Outbox::kDiamondKey));
  ASSERT_NE(OutboxSender::Instance(), nullptr);
  EXPECT_EQ(OutboxSender::Instance()->schedule().failures(), 0);
  EXPECT_FALSE(OutboxSender::Instance()->schedule().due());
}

TEST_F(OutboxSend, ARunWaitsBesideItsBestAndGoesToTheRunUploadOnlyOnceTheBestIsAcknowledged) {
  struct Handed {
    int best;
    std::string record;
    bool bestStillWaiting;
  };
  std::vector<Handed> handed;
  std::vector<OutboxSender::OnItsWay> onTheirWay;
  OutboxSender::SetRunUpload([&](const Outbox::Run& run, OutboxSender::OnItsWay token) {
    handed.push_back({run.best, run.record, Outbox::Best().has_value()});
    onTheirWay.push_back(std::move(token));
  });
  serve(0);
  HighScore::Raise(950, std::string("encoded run"));
  tickUntilIdle();
  // The best went up (the older 900 it replaced is not sent), then the waiting count.
  EXPECT_EQ(updateBodies(), (std::vector<std::string>{R"({"score":"950","_method":"PUT"})", countBody}));
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].best, 950);
  EXPECT_EQ(handed[0].record, "encoded run");
  EXPECT_FALSE(handed[0].bestStillWaiting);
  // The run stays in the outbox, on disk, until its own upload is acknowledged.
  EXPECT_EQ(onDisk().getString(Outbox::kRunKey), "encoded run");
  EXPECT_EQ(onDisk().getInt(Outbox::kRunBestKey), 950);

  // While its upload is on its way, a success hands it over no second time; once that upload ended
  // without an acknowledgement, the next success hands it over again.
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetTopTenTask>());
  tickUntilIdle();
  EXPECT_EQ(handed.size(), 1u);
  onTheirWay.clear();
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetTopTenTask>());
  tickUntilIdle();
  EXPECT_EQ(handed.size(), 2u);

  EXPECT_TRUE(Outbox::RunAcknowledged(950));
  onTheirWay.clear();
  ASSERT_TRUE(prefs->flush());
  EXPECT_FALSE(onDisk().has(Outbox::kRunKey));

  // A later best without a run of its own takes an older run's place.
  HighScore::Raise(960, std::string("older run"));
  HighScore::Raise(970);
  EXPECT_FALSE(Outbox::RunRecord());
  tickUntilIdle();
  EXPECT_EQ(handed.size(), 2u);
}

TEST_F(OutboxSend, TheRunGoesUpAsItsOwnersAndOnlyAnAcknowledgementOrARefusalTakesItOut) {
  struct Case {
    Reply reply;
    bool kept;  // the run still waits on disk afterwards
    bool ok;
  };
  const std::string run = "POST /mcm/api/user/u9/run HTTP/1.1", login = "POST /mcm/api/user/login HTTP/1.1";
  const auto error = [](int status) {
    return R"({"error":{"name":"Error","status":)" + std::to_string(status) + R"(,"message":"no","statusCode":)" +
           std::to_string(status) + "}}";
  };
  const std::vector<Case> cases = {
      {{"verified", 200, R"({"id":"u9","email":"x","score":"950","verified":"950"})"}, false, true},
      {{"refused: the replay falls short", 422, error(422)}, false, false},
      {{"refused: not a record", 400, error(400)}, false, false},
      {{"no such record", 404, error(404)}, false, false},
      {{"the replays are busy", 503, error(503)}, true, false},
      {{"slow down", 429, error(429)}, true, false},
      {{"no session, and the login is refused too", 401, error(401)}, true, false},
      {{"a 500 with no body", 500, ""}, true, false},
      {{"not JSON", 200, "<html>oops</html>"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    // Nothing waits and nothing is scheduled, then only the run waits.
    for (const char* key : {Outbox::kBestKey, Outbox::kDiamondKey, Outbox::kRunKey, Outbox::kRunBestKey})
      prefs->remove(key);
    OutboxSender::Answered();
    store({{"TOKEN", "tok0"}, {Outbox::kRunKey, "OHR1:opaque"}}, {{"HIGHSCORE", 950}, {Outbox::kRunBestKey, 950}});
    answer(c.reply);
    platform::Events::keepInMemory(true);
    const std::size_t before = server->requests().size();
    OutboxSender::SendWaiting();
    tickUntilIdle();

    const auto requests = server->requests();
    ASSERT_GT(requests.size(), before);
    std::vector<std::string> lines;
    for (std::size_t i = before; i < requests.size(); ++i) lines.push_back(requests[i].requestLine());
    const std::vector<std::string> expected =
        c.reply.status == 401 ? std::vector<std::string>{run, login} : std::vector<std::string>{run};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(requests[before].rawBody(), R"({"score":"950","run":"OHR1:opaque"})");
    std::string authorization = "(none)";
    for (const auto& [name, value] : requests[before].headers())
      if (name == "authorization") authorization = value;
    EXPECT_EQ(authorization, "tok0");
    EXPECT_EQ(onDisk().has(Outbox::kRunKey), c.kept);
    EXPECT_EQ(prefs->has(Outbox::kRunBestKey), c.kept);
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    EXPECT_NE(eventsNamed("reply")[0].find(c.ok ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
    EXPECT_EQ(OutboxSender::CountOnItsWay(OutboxSender::Kind::Run), 0);
  }
}

TEST_F(OutboxSend, ARunRefusedForWantOfASessionWaitsWhenTheLoginIsRefusedToo) {
  const std::string run = "POST /mcm/api/user/u9/run HTTP/1.1", login = "POST /mcm/api/user/login HTTP/1.1";
  for (const int loginStatus : {400, 422, 500}) {
    SCOPED_TRACE("the login answers " + std::to_string(loginStatus));
    for (const char* key : {Outbox::kBestKey, Outbox::kDiamondKey, Outbox::kRunKey, Outbox::kRunBestKey})
      prefs->remove(key);
    OutboxSender::Answered();
    store({{"TOKEN", "tok0"}, {Outbox::kRunKey, "OHR1:opaque"}}, {{"HIGHSCORE", 950}, {Outbox::kRunBestKey, 950}});
    answer({"placeholder", 500, ""});
    server->setResponder([loginStatus](const httplib::Request& req, httplib::Response& res) {
      const bool isLogin = req.path == "/mcm/api/user/login";
      const int status = isLogin ? loginStatus : 401;
      res.status = status;
      res.set_content(R"({"error":{"name":"Error","status":)" + std::to_string(status) + R"(,"message":"no","statusCode":)" +
                          std::to_string(status) + "}}",
                      "application/json");
    });
    platform::Events::keepInMemory(true);
    const std::size_t before = server->requests().size();
    OutboxSender::SendWaiting();
    tickUntilIdle();

    const auto requests = server->requests();
    std::vector<std::string> lines;
    for (std::size_t i = before; i < requests.size(); ++i) lines.push_back(requests[i].requestLine());
    EXPECT_EQ(lines, (std::vector<std::string>{run, login}));
    EXPECT_TRUE(onDisk().has(Outbox::kRunKey)) << "the run waits for a session, it was not refused";
    EXPECT_TRUE(prefs->has(Outbox::kRunBestKey));
    const auto replies = eventsNamed("reply");
    ASSERT_EQ(replies.size(), 1u);
    const json reply = json::parse(replies[0]);
    EXPECT_EQ(reply["job"], "UploadRunTask");
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["status"], 401) << "the upload's own status, not the login's";
    EXPECT_EQ(reply["requests"], 2);
  }
}

TEST_F(OutboxSend, AWatchedRunsWorldLeavesThePlayersSenderAndItsScheduleInPlace) {
  OutboxSender* const players = OutboxSender::Instance();
  ASSERT_NE(players, nullptr);
  {
    app::GuestWorld guest;
    guest.inside([&] {
      app::buildGame(guest.engine());
      guest.engine().tick();
      EXPECT_NE(OutboxSender::Instance(), players) << "the guest's own, while it is current";
    });
    EXPECT_EQ(OutboxSender::Instance(), players);
  }
  EXPECT_EQ(OutboxSender::Instance(), players) << "the guest's going took the player's with it";
  // The player's best and count still wait, and a failure still schedules their next try.
  EXPECT_FALSE(players->schedule().due());
  OutboxSender::Failed();
  EXPECT_TRUE(players->schedule().due());
}

}  // namespace onlinetest
