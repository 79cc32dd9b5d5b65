// The high-score and diamond uploads against every kind of reply, and the diamond count that is
// shown and stored at once, whatever the reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "JobFixture.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/UploadDiamondTask.h"
#include "online/UploadHighScoreTask.h"
#include "platform/Events.h"
#include "tasks/TaskQueue.h"

namespace onlinetest {
namespace {

using HTTPTaskQueue::UploadDiamondTask;
using HTTPTaskQueue::UploadHighScoreTask;

// The tests that loop over cases share one pattern: store() sets the device's state, a job meets a
// scripted reply, then the prefs and the one "reply" event are compared. The server's request list
// keeps growing through such a loop, so a case notes its size first and finds its own requests
// from that index on.
class ScoreSyncJobReplies : public JobFixture {};

}  // namespace

TEST_F(ScoreSyncJobReplies, HighScoreUploadSendsTheScoreAndStoresNothingWhateverTheReply) {
  // The upload sends 137 while the device holds 140, so writing back either the sent or the
  // answered score would show as a change.
  const std::string updated = R"({"id":"u9","email":"x","score":"137"})";
  std::vector<Reply> replies = {{"updated", 200, updated}};
  for (const Reply& r : failedReplies(updated)) replies.push_back(r);

  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.name);
    store({{"USERID", "u9"}}, {{"HIGHSCORE", 140}});
    const std::size_t before = server->requests().size();
    run(std::make_unique<UploadHighScoreTask>(137), reply);
    const auto requests = server->requests();
    // A 401 asks for the owner: the job logs in again, and retries only when that login succeeds.
    const bool loggedInAgain = reply.status == 401;
    // A 401 case ends at two requests, the update and the login: the login brings no new session
    // here, so a third request would be a retry that must not happen.
    ASSERT_EQ(requests.size(), before + (loggedInAgain ? 2 : 1));
    EXPECT_EQ(requests[before].requestLine(), "POST /mcm/api/user/u9 HTTP/1.1");
    EXPECT_EQ(requests[before].rawBody(), R"({"score":"137","_method":"PUT"})");
    if (loggedInAgain) {
      EXPECT_EQ(requests.back().requestLine(), "POST /mcm/api/user/login HTTP/1.1");
    }
    EXPECT_EQ(prefs->getInt("HIGHSCORE"), 140);
    // The file is read back as well as the prefs in memory, so a changed value cannot hide in only
    // one of the two.
    EXPECT_EQ(onDisk().getInt("HIGHSCORE"), 140);
    const bool success = reply.name == "updated";
    // The line has to appear on success and has to be absent after a failure.
    EXPECT_EQ(logged("############# 137"), success);
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    EXPECT_NE(eventsNamed("reply")[0].find(success ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
}

TEST_F(ScoreSyncJobReplies, DiamondUploadStoresTheCountTheServiceAnswersAndNothingElse) {
  struct Case {
    Reply reply;
    // The count expected on the device afterwards. The device starts at 2 and the job sends 3, so
    // 2 means nothing was written, 3 the confirmed count and 5 a count that only the service can
    // have supplied.
    int stored;
  };
  const std::string updated = R"({"id":"u9","diamond":"3"})";
  std::vector<Case> cases = {
      {{"updated", 200, updated}, 3},
      {{"the service's count wins", 200, R"({"id":"u9","diamond":"5"})"}, 5},
      {{"no diamond in the reply", 200, R"({"id":"u9","score":"4"})"}, 2},
      {{"diamond not a number", 200, R"({"diamond":"three"})"}, 2},
      {{"diamond of the wrong type", 200, R"({"diamond":3})"}, 2},
  };
  for (const Reply& r : failedReplies(updated)) cases.push_back({r, 2});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    store({{"USERID", "u9"}}, {{"DIAMOND", 2}});
    const std::size_t before = server->requests().size();
    run(std::make_unique<UploadDiamondTask>(3), c.reply);
    // Looks at the case's first request and not the last one, because a login may follow the
    // update after a 401.
    EXPECT_EQ(server->requests().at(before).rawBody(), R"({"diamond":"3","_method":"PUT"})");
    EXPECT_EQ(prefs->getInt("DIAMOND"), c.stored);
    EXPECT_EQ(onDisk().getInt("DIAMOND"), c.stored);
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    // Success is read off the expected count, so a case that should succeed must not expect 2, the
    // starting value.
    EXPECT_NE(eventsNamed("reply")[0].find(c.stored != 2 ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
}

TEST_F(ScoreSyncJobReplies, UpdatesCarryTheSessionTokenAndA401LogsInAgainAndRetriesOnce) {
  struct Case {
    const char* what;
    bool loginGivesToken;  // the login answers with a new session
    bool retryRefused;     // and the retry is refused as well
    // The request lines the server should see, in order.
    std::vector<std::string> lines;
    bool ok;
  };
  const std::string update = "POST /mcm/api/user/u9 HTTP/1.1", login = "POST /mcm/api/user/login HTTP/1.1";
  const std::vector<Case> cases = {
      {"login gives a new token, the retry passes", true, false, {update, login, update}, true},
      {"login gives a new token, the retry is refused too: no third try", true, true, {update, login, update}, false},
      {"login fails: the first refusal stands", false, false, {update, login}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    store({{"USERID", "u9"}, {"TOKEN", "old0token"}}, {{"HIGHSCORE", 140}});
    // Atomic because the responder counts on the server's thread. Both this counter and k are
    // borrowed by the responder, so the job has to finish within the iteration, which
    // tickUntilIdle waits for.
    std::atomic<int> updates = 0;
    server->setResponder([&](const httplib::Request& req, httplib::Response& res) {
      const std::string refused = R"({"error":{"name":"UnauthorizedError","status":401,"message":"no","statusCode":401}})";
      if (req.path == "/mcm/api/user/login") {
        if (k.loginGivesToken)
          res.set_content(R"({"id":"new0token","ttl":1209600,"userId":"u9"})", "application/json");
        else
          res.status = 401, res.set_content(refused, "application/json");
        return;
      }
      // The first update sees 0 and is refused in every case. The retry sees 1, so only
      // retryRefused decides its answer.
      if (updates++ == 0 || k.retryRefused) {
        res.status = 401;
        res.set_content(refused, "application/json");
      } else {
        res.set_content(R"({"id":"u9","score":"137"})", "application/json");
      }
    });
    const std::size_t before = server->requests().size();
    // This test queues the job itself, so it also starts the event record afresh; otherwise
    // replies from the previous case would be counted below.
    platform::Events::keepInMemory(true);
    HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<UploadHighScoreTask>(137));
    tickUntilIdle();
    const auto requests = server->requests();
    std::vector<std::string> lines;
    for (std::size_t i = before; i < requests.size(); ++i) lines.push_back(requests[i].requestLine());
    EXPECT_EQ(lines, k.lines);
    const auto authorization = [](const auto& request) {
      for (const auto& [name, value] : request.headers())
        if (name == "authorization") return value;
      // Makes a missing header show up as different from an empty token.
      return std::string("(none)");
    };
    EXPECT_EQ(authorization(requests.at(before)), "old0token");
    EXPECT_EQ(requests.at(before).rawBody(), R"({"score":"137","_method":"PUT"})");
    if (k.loginGivesToken) {
      // The retry must pick up the token the login has just brought, with the score unchanged in
      // its body. The new token stays stored even when the retry is refused.
      EXPECT_EQ(authorization(requests.back()), "new0token");
      EXPECT_EQ(requests.back().rawBody(), R"({"score":"137","_method":"PUT"})");
      EXPECT_EQ(prefs->getString("TOKEN"), "new0token");
    } else {
      // A failed login must leave the stored token as it was.
      EXPECT_EQ(prefs->getString("TOKEN"), "old0token");
    }
    ASSERT_EQ(eventsNamed("reply").size(), 1u) << "one job, one reply handled";
    EXPECT_NE(eventsNamed("reply")[0].find(k.ok ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
}

TEST_F(ScoreSyncJobReplies, ADiamondContinueShowsAndStoresTheCountLessOneAtOnceAndTheReplyConfirmsIt) {
  store({{"USERID", "u9"}}, {{"DIAMOND", 1}});
  // The reply waits until the test has looked at the device in between.
  std::atomic<bool> release = false;
  // Declared after the flag it refers to, so it is destroyed first and the flag is still alive
  // when set.
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }  // a failing check must not leave the server thread waiting
  } const releaseOnExit{release};
  server->setResponder([&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    res.set_content(R"({"id":"u9","diamond":"0"})", "application/json");
  });
  GameManager::Instance->ContinueWithDiamond();
  // Checked before any tick, so the new text has to be set within the call itself.
  EXPECT_EQ(UIManager::Instance->diamondText->text, "0");
  // The game runs on while the reply is held back, so the 0 found below (1 less 1) can only be the
  // device's own doing.
  for (int i = 0; i < 20; ++i) engine->tick();
  EXPECT_EQ(prefs->getInt("DIAMOND"), 0) << "stored before the reply";
  EXPECT_EQ(onDisk().getInt("DIAMOND"), 0) << "and on disk: a continue is paid once, reply or not";
  // Shows that the upload is still waiting, without which the checks above would not prove that
  // the count was stored before the reply.
  ASSERT_TRUE(HTTPTaskQueue::TaskQueue::Default().IsRunning());
  release = true;
  tickUntilIdle();
  EXPECT_EQ(server->requests().back().rawBody(), R"({"diamond":"0","_method":"PUT"})");
  EXPECT_EQ(prefs->getInt("DIAMOND"), 0);
  EXPECT_EQ(onDisk().getInt("DIAMOND"), 0);
}

}  // namespace onlinetest
