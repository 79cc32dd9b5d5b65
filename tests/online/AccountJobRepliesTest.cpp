// The account jobs against every kind of reply: what they store, what they report, and that they
// always finish.
#include <gtest/gtest.h>

#include <optional>

#include "JobFixture.h"
#include "game/UIManager.h"
#include "online/GetUserTask.h"
#include "online/LoginTask.h"
#include "online/Outbox.h"
#include "online/RegisterTask.h"
#include "tasks/HttpProxy.h"

namespace onlinetest {
namespace {

using HTTPTaskQueue::GetUserTask;
using HTTPTaskQueue::LoginTask;
using HTTPTaskQueue::RegisterTask;

class AccountJobReplies : public JobFixture {
 protected:
  // The "reply" event of the last run says ok as expected, once.
  void expectReplyEvent(bool ok) {
    const auto replies = eventsNamed("reply");
    // Fatal, since replies[0] is read next; it leaves only this helper, and the calling case
    // carries on.
    ASSERT_EQ(replies.size(), 1u);
    // The event is searched as raw text, so the match needs "ok":true or "ok":false written with
    // no space after the colon.
    EXPECT_NE(replies[0].find(std::string("\"ok\":") + (ok ? "true" : "false")), std::string::npos) << replies[0];
  }
};

}  // namespace

// Each case runs one job to its end against one canned reply, then compares callback, memory,
// disk, event and log. The callback has three outcomes: true after a stored id, false after a
// reply that failed, and no call when nothing was said.
TEST_F(AccountJobReplies, RegistrationStoresTheNewIdOnlyFromASuccessAndTellsTheCallbackWhatHappened) {
  struct Case {
    Reply reply;
    std::optional<bool> callback;  // none: not called
    std::string userId;            // stored afterwards
  };
  const std::string created = R"({"id":"rec-1","email":"\u5F20\u4E09","createdAt":"2026-01-01"})";
  std::vector<Case> cases = {
      {{"created", 200, created}, true, "rec-1"},
      {{"created, but no id", 200, R"({"email":"x"})"}, false, ""},
      {{"id of the wrong type", 200, R"({"id":5})"}, false, ""},
  };
  for (const Reply& r : failedReplies(created)) {
    // No reply at all (nothing came, or nothing was said): no callback, and so no login this launch.
    const bool nothingSaid = r.silent || r.body.empty();
    cases.push_back({r, nothingSaid ? std::nullopt : std::optional<bool>(false), ""});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    // Without this reset, rec-1 from the first case would still be stored when the next case
    // expects an empty id.
    prefs->setString("USERID", "");
    ASSERT_TRUE(prefs->flush());
    std::vector<bool> told;
    run(std::make_unique<RegisterTask>([&](bool ok) { told.push_back(ok); }), c.reply);
    // Checks the number of calls first: told[0] exists only when a callback was expected, and a
    // second call would fail here.
    ASSERT_EQ(told.size(), c.callback ? 1u : 0u);
    if (c.callback) {
      EXPECT_EQ(told[0], *c.callback);
    }
    EXPECT_EQ(prefs->getString("USERID"), c.userId);
    EXPECT_EQ(onDisk().getString("USERID"), c.userId);
    // A case without a callback still expects a reply event, with ok false.
    expectReplyEvent(c.callback.value_or(false));
    // The raw reply is logged as the job got it: the proxy's notice for an X-Error-Code failure.
    const std::string handed =
        c.reply.silent ? "" : c.reply.errorCode.empty() ? c.reply.body : HttpProxy::FailureNotice(c.reply.errorCode, c.reply.status);
    EXPECT_TRUE(logged("RegisterTask !!! is:  " + handed));
    // Skipped when an error code is set, because the job then gets the notice in place of the body
    // and never sees the word.
    if (c.reply.errorCode.empty() && c.reply.body.find("denied") != std::string::npos) {
      EXPECT_TRUE(logged("error and error message is: denied"));
    }
    // Compares the value, not mere presence: an optional holding false would pass a plain if
    // (c.callback), while none and false both fail this test.
    if (c.callback == true) {
      EXPECT_TRUE(logged("############# rec-1"));
    }
  }
}

TEST_F(AccountJobReplies, LoginKeepsOnlyTheUserIdOfASuccessfulReply) {
  struct Case {
    Reply reply;
    std::string userId;
  };
  // Carries both an id and a userId, so expecting u9 proves which of the two is stored;
  // session-token would show up as a wrong value.
  const std::string loggedIn = R"({"id":"session-token","userId":"u9","ttl":1209600})";
  std::vector<Case> cases = {
      {{"logged in", 200, loggedIn}, "u9"},
      {{"no userId: the old id stays", 200, R"({"id":"session-token"})"}, "old"},
      {{"userId of the wrong type", 200, R"({"userId":9})"}, "old"},
  };
  for (const Reply& r : failedReplies(loggedIn)) cases.push_back({r, "old"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    // Starts from a non-empty id, so a failed login that cleared it would be noticed as well as
    // one that replaced it.
    store({{"USERID", "old"}}, {});
    run(std::make_unique<LoginTask>(), c.reply);
    EXPECT_EQ(prefs->getString("USERID"), c.userId);
    EXPECT_EQ(onDisk().getString("USERID"), c.userId);
    // Only the successful case expects u9, so the expected id also tells whether the reply counts
    // as ok.
    expectReplyEvent(c.userId == "u9");
    const auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().requestLine(), "POST /mcm/api/user/login HTTP/1.1");
  }
}

TEST_F(AccountJobReplies, RecordReadTakesNameAndDiamondsKeepsTheLargerBestOrLeavesEverythingAsItWas) {
  struct Case {
    Reply reply;
    bool stored;
    std::string name;
    int highScore, diamond;
    std::string shown;  // the diamond text afterwards
    bool bestSent;      // the device's larger best goes up after the read
  };
  const std::string record = R"({"id":"u9","email":"\u5F20\u4E09","score":"50","diamond":"7"})";
  std::vector<Case> cases = {
      // The service's larger best is taken; the diamond count, which the device has not changed, too.
      {{"full record", 200, record}, true, "张三", 50, 7, "7", false},
      // A best of the device above the service's stays, and is sent.
      {{"empty score", 200, R"({"email":"李四","score":"","diamond":"7"})"}, true, "李四", 30, 7, "7", true},
      {{"new record without score or diamond", 200, R"({"email":"王五"})"}, true, "王五", 30, 0, "0", true},
      // Read before anything is stored: no half-updated device.
      {{"diamond not a number", 200, R"({"email":"x","score":"12","diamond":"many"})"}, false, "", 0, 0, "", false},
      {{"score not a number", 200, R"({"email":"x","score":"1e3","diamond":"1"})"}, false, "", 0, 0, "", false},
      {{"score of the wrong type", 200, R"({"email":"x","score":12,"diamond":"1"})"}, false, "", 0, 0, "", false},
  };
  for (const Reply& r : failedReplies(record)) cases.push_back({r, false, "", 0, 0, "", false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    store({{"USERID", "u9"}, {"NAME", "old"}}, {{"HIGHSCORE", 30}, {"DIAMOND", 5}});
    UIManager::Instance->ShowDiamonds("5");
    const std::size_t before = server->requests().size();
    run(std::make_unique<GetUserTask>(), c.reply);
    const platform::Prefs disk = onDisk();
    for (const platform::Prefs* p : std::vector<const platform::Prefs*>{prefs.get(), &disk}) {
      EXPECT_EQ(p->getString("NAME"), c.stored ? c.name : "old");
      EXPECT_EQ(p->getInt("HIGHSCORE"), c.stored ? c.highScore : 30);
      EXPECT_EQ(p->getInt("DIAMOND"), c.stored ? c.diamond : 5);
      // The upload's success (the same record answers it) took the best out of the outbox again.
      EXPECT_FALSE(p->has(Outbox::kBestKey));
    }
    EXPECT_EQ(UIManager::Instance->diamondText->text, c.stored ? c.shown : "5");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), before + (c.bestSent ? 2 : 1));
    EXPECT_EQ(requests[before].requestLine(), "GET /mcm/api/user/u9 HTTP/1.1");
    if (c.bestSent) {
      EXPECT_EQ(requests.back().requestLine(), "POST /mcm/api/user/u9 HTTP/1.1");
      EXPECT_EQ(requests.back().rawBody(), R"({"score":"30","_method":"PUT"})");
    }
    const auto replies = eventsNamed("reply");
    ASSERT_EQ(replies.size(), c.bestSent ? 2u : 1u);
    EXPECT_NE(replies[0].find("\"job\":\"GetUserTask\""), std::string::npos) << replies[0];
    EXPECT_NE(replies[0].find(c.stored ? "\"ok\":true" : "\"ok\":false"), std::string::npos) << replies[0];
  }
}

}  // namespace onlinetest
