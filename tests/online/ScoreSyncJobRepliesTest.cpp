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
#include "tasks/TaskQueue.h"

namespace onlinetest {
namespace {

using HTTPTaskQueue::UploadDiamondTask;
using HTTPTaskQueue::UploadHighScoreTask;

class ScoreSyncJobReplies : public JobFixture {};

}  // namespace

// The stored high score, 140, differs from the 137 that is sent and echoed, so a job that wrote
// either the sent or the answered score to the preferences would fail here.
TEST_F(ScoreSyncJobReplies, HighScoreUploadSendsTheScoreAndStoresNothingWhateverTheReply) {
  const std::string updated = R"({"id":"u9","email":"x","score":"137"})";
  std::vector<Reply> replies = {{"updated", 200, updated}};
  for (const Reply& r : failedReplies(updated)) replies.push_back(r);

  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.name);
    store({{"USERID", "u9"}}, {{"HIGHSCORE", 140}});
    // The server's request list grows over the loop, so the count is taken before each run: one
    // more afterwards means the upload was sent once, with no retry after a failure.
    const std::size_t before = server->requests().size();
    run(std::make_unique<UploadHighScoreTask>(137), reply);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().requestLine(), "POST /mcm/api/user/u9 HTTP/1.1");
    EXPECT_EQ(requests.back().rawBody(), R"({"score":"137","_method":"PUT"})");
    EXPECT_EQ(prefs->getInt("HIGHSCORE"), 140);
    EXPECT_EQ(onDisk().getInt("HIGHSCORE"), 140);
    const bool success = reply.name == "updated";
    EXPECT_EQ(logged("############# 137"), success);
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    EXPECT_NE(eventsNamed("reply")[0].find(success ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
}

// The three numbers tell the sources apart: 2 is stored beforehand, 3 is sent, and 5 is an answer
// that differs from both. Ending at 5 shows that the reply is stored rather than the sent count;
// ending at 2 shows that nothing was written.
TEST_F(ScoreSyncJobReplies, DiamondUploadStoresTheCountTheServiceAnswersAndNothingElse) {
  struct Case {
    Reply reply;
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
    // Put back for each case, because an earlier one may have left 3 or 5 behind.
    store({{"USERID", "u9"}}, {{"DIAMOND", 2}});
    run(std::make_unique<UploadDiamondTask>(3), c.reply);
    EXPECT_EQ(server->requests().back().rawBody(), R"({"diamond":"3","_method":"PUT"})");
    EXPECT_EQ(prefs->getInt("DIAMOND"), c.stored);
    EXPECT_EQ(onDisk().getInt("DIAMOND"), c.stored);
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    // Success is read off the expected count, which works only while no case has the service
    // answer 2, the starting value.
    EXPECT_NE(eventsNamed("reply")[0].find(c.stored != 2 ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
  }
}

TEST_F(ScoreSyncJobReplies, ADiamondContinueShowsAndStoresTheCountLessOneAtOnceAndTheReplyConfirmsIt) {
  store({{"USERID", "u9"}}, {{"DIAMOND", 1}});
  // The reply waits until the test has looked at the device in between.
  std::atomic<bool> release = false;
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }  // a failing check must not leave the server thread waiting
  } const releaseOnExit{release};
  // Runs on the server's thread, hence the atomic flag. While it loops no answer can arrive, so
  // what the test sees until the release is the device's own doing.
  server->setResponder([&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    res.set_content(R"({"id":"u9","diamond":"0"})", "application/json");
  });
  GameManager::Instance->ContinueWithDiamond();
  EXPECT_EQ(UIManager::Instance->diamondText->text, "0");
  for (int i = 0; i < 20; ++i) engine->tick();
  EXPECT_EQ(prefs->getInt("DIAMOND"), 0) << "stored before the reply";
  EXPECT_EQ(onDisk().getInt("DIAMOND"), 0) << "and on disk: a continue is paid once, reply or not";
  // A queue still busy proves that the upload was unanswered during the checks above; otherwise
  // they could pass on the reply's effect.
  ASSERT_TRUE(HTTPTaskQueue::TaskQueue::Default().IsRunning());
  release = true;
  tickUntilIdle();
  // The upload carries the new total, 1 - 1 = 0, not the change.
  EXPECT_EQ(server->requests().back().rawBody(), R"({"diamond":"0","_method":"PUT"})");
  // The answered 0 replaces the stored 0; a second subtraction on the reply would give -1.
  EXPECT_EQ(prefs->getInt("DIAMOND"), 0);
  EXPECT_EQ(onDisk().getInt("DIAMOND"), 0);
}

}  // namespace onlinetest
