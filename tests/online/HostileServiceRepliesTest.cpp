// The jobs against a service that answers with intent to harm: record ids that would steer later
// requests elsewhere, replies far larger than any the game needs, a leaderboard of thousands of
// rows. What goes out on the wire, what is stored, and how much reaches the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

#include <nlohmann/json.hpp>

#include "JobFixture.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/GetTopTenTask.h"
#include "online/GetUserTask.h"
#include "online/LoginTask.h"
#include "online/RegisterTask.h"
#include "online/UploadDiamondTask.h"
#include "online/UploadHighScoreTask.h"
#include "platform/Events.h"
#include "platform/core/Log.h"
#include "tasks/TaskQueue.h"

namespace onlinetest {
namespace {

using HTTPTaskQueue::GetTopTenTask;
using HTTPTaskQueue::GetUserTask;
using HTTPTaskQueue::LoginTask;
using HTTPTaskQueue::RegisterTask;
using HTTPTaskQueue::UploadDiamondTask;
using HTTPTaskQueue::UploadHighScoreTask;

// Reads a job's outcome from the log, the events and the wire, so a test can tell what the job
// decided from what it wrote down and what it sent.
class HostileServiceReplies : public JobFixture {
 protected:
  std::size_t loggedBytes() const {
    return std::accumulate(logs.begin(), logs.end(), std::size_t{0},
                           [](std::size_t n, const std::string& line) { return n + line.size(); });
  }
  bool replyOk() const {
    const auto replies = eventsNamed("reply");
    // EXPECT lets the function go on to return a value, as ASSERT could not here; with no reply at
    // all the result is false.
    EXPECT_EQ(replies.size(), 1u);
    return !replies.empty() && replies[0].find("\"ok\":true") != std::string::npos;
  }
  // The request target of the last request, as it went over the wire.
  std::string lastTarget() const {
    const auto requests = server->requests();
    return requests.empty() ? "" : requests.back().target;
  }
};

// plain says whether a job is expected to take the id from a reply and store it.
struct IdCase {
  std::string id;
  bool plain;
};

// The two runs of f mark the length limit: 64 characters are taken, 65 are not. The refused ids
// hold something with a meaning in a request, such as a slash, a # or ? that ends the path, or a
// line break that would start a header, or else a space, a percent sign or bytes outside ASCII.
const std::vector<IdCase>& idCases() {
  static const std::vector<IdCase> cases = {
      {"u9", true},
      {"rec-1_A", true},
      {std::string(64, 'f'), true},
      {std::string(65, 'f'), false},
      {"../../push/x", false},
      {"rec-1/../../other", false},
      {"u9#other", false},
      {"u9?filter=x", false},
      {"..", false},
      {"a b", false},
      {"u9\r\nX-Injected: 1", false},
      {"\xE5\xBC\xA0\xE4\xB8\x89", false},
      {"%2E%2E%2Fother", false},
  };
  return cases;
}

}  // namespace

TEST_F(HostileServiceReplies, AnIdFromAReplyIsStoredOnlyWhenItIsAPlainTokenAndLaterRequestsStayOnTheRecord) {
  for (const IdCase& c : idCases()) {
    SCOPED_TRACE(c.id);
    // A refused id must leave the earlier one in place, so the requests further down go to "old"
    // and not to an empty or half-cleaned id.
    const std::string expected = c.plain ? c.id : "old";

    // Login: the id named by userId.
    store({{"USERID", "old"}}, {});
    run(std::make_unique<LoginTask>(), {"login", 200, nlohmann::json{{"userId", c.id}, {"ttl", 60}}.dump()});
    EXPECT_EQ(replyOk(), c.plain);
    EXPECT_EQ(prefs->getString("USERID"), expected);
    EXPECT_EQ(onDisk().getString("USERID"), expected);
    // run() empties the logs before it queues the job, so a matching line can only come from this
    // login.
    if (!c.plain) {
      EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                              [](const std::string& l) { return l.find("unreadable reply") != std::string::npos; }));
    }

    // Every later request addresses that record, and only it.
    run(std::make_unique<UploadHighScoreTask>(5), {"updated", 200, R"({"score":"5"})"});
    // The whole request line is compared, so an extra path segment, a query or a cut-off version
    // would fail the check. The upload's reply names no id, and the record read that follows
    // therefore uses the same one.
    EXPECT_EQ(server->requests().back().requestLine(), "POST /mcm/api/user/" + expected + " HTTP/1.1");
    run(std::make_unique<GetUserTask>(), {"record", 200, R"({"email":"n","score":"5","diamond":"1"})"});
    EXPECT_EQ(lastTarget(), "/mcm/api/user/" + expected);

    // Registration: the id named by id; a refused one is a failed registration.
    store({{"USERID", ""}}, {});
    // A vector and not a flag, so that a callback made twice, or not at all, fails the comparison
    // as well as one with the wrong result.
    std::vector<bool> told;
    run(std::make_unique<RegisterTask>([&](bool ok) { told.push_back(ok); }),
        {"created", 200, nlohmann::json{{"id", c.id}, {"email", "n"}}.dump()});
    EXPECT_EQ(told, std::vector<bool>{c.plain});
    EXPECT_EQ(prefs->getString("USERID"), c.plain ? c.id : "");
    EXPECT_EQ(onDisk().getString("USERID"), c.plain ? c.id : "");
    // Registration posts to the collection, with no id in the path, whatever id the reply then
    // brings.
    EXPECT_EQ(server->requests().back().requestLine(), "POST /mcm/api/user HTTP/1.1");
  }
}

TEST_F(HostileServiceReplies, AStoredIdThatIsNoPlainTokenStillAddressesOnlyOneRecord) {
  // An id that came in before ids were checked, or a damaged prefs file.
  struct Case {
    std::string stored;
    std::string target;
  };
  // Dots, slashes, # and ? must go out percent-encoded, so the stored text stays a single path
  // segment. For "u9#x?y" the target ends in u9%23x%3Fy; unencoded, the # would start a fragment
  // and cut the path down to u9. Letters, digits and the hyphen go out as they are, and an empty
  // id leaves the path ending in its slash.
  const Case cases[] = {
      {"u9", "/mcm/api/user/u9"},
      {"", "/mcm/api/user/"},
      {"../../push/x", "/mcm/api/user/%2E%2E%2F%2E%2E%2Fpush%2Fx"},
      {"rec-1/../../other", "/mcm/api/user/rec-1%2F%2E%2E%2F%2E%2E%2Fother"},
      {"u9#x?y", "/mcm/api/user/u9%23x%3Fy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store({{"USERID", c.stored}}, {});
    run(std::make_unique<GetUserTask>(), {"record", 200, R"({"email":"n"})"});
    EXPECT_EQ(lastTarget(), c.target);
    run(std::make_unique<UploadDiamondTask>(2), {"updated", 200, R"({"diamond":"2"})"});
    EXPECT_EQ(lastTarget(), c.target);
    EXPECT_EQ(server->requests().back().rawBody(), R"({"diamond":"2","_method":"PUT"})");
    run(std::make_unique<UploadHighScoreTask>(3), {"updated", 200, R"({"score":"3"})"});
    EXPECT_EQ(lastTarget(), c.target);
  }
}

TEST_F(HostileServiceReplies, AReplyPastTheBoundIsATransportFailureThatStoresNothingAndLogsLittle) {
  // Each one a record read that would be a success if it were read: a name, a score, diamonds.
  const std::string huge = R"({"email":")" + std::string(1 << 20, 'x') + R"(","score":"9","diamond":"9"})";
  const std::string manyHeaders = "many headers";
  const std::string chunked = "chunked";
  // The three kinds go past a limit in different ways. The first announces over a megabyte in its
  // length header; the chunked one announces no length, so only counting what arrives can stop it;
  // the last has a tiny body under 4000 headers of 100 bytes each, about 400,000 bytes of values
  // alone.
  for (const std::string& kind : {std::string("declared length"), chunked, manyHeaders}) {
    SCOPED_TRACE(kind);
    store({{"USERID", "u9"}, {"NAME", "old"}}, {{"HIGHSCORE", 80}, {"DIAMOND", 5}});
    server->setResponder([&](const httplib::Request&, httplib::Response& res) {
      if (kind == manyHeaders) {
        for (int i = 0; i < 4000; ++i) res.set_header("X-Filler-" + std::to_string(i), std::string(100, 'h'));
        res.set_content(R"({"email":"x","score":"9","diamond":"9"})", "application/json");
      } else if (kind == chunked) {
        res.set_chunked_content_provider("application/json", [&huge](size_t, httplib::DataSink& sink) {
          sink.write(huge.data(), huge.size());
          sink.done();
          return true;
        });
      } else {
        res.set_content(huge, "application/json");
      }
    });
    // These are the steps of run() without its call to answer(), which would replace the responder
    // just set.
    logs.clear();
    platform::Events::keepInMemory(true);
    HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<GetUserTask>());
    tickUntilIdle();
    EXPECT_FALSE(replyOk());
    EXPECT_EQ(prefs->getString("NAME"), "old");
    EXPECT_EQ(prefs->getInt("HIGHSCORE"), 80);
    // Had the reply been read, its 9 would be expected here in place of the stored 5.
    EXPECT_EQ(prefs->getInt("DIAMOND"), 5);
    EXPECT_LT(loggedBytes(), 2048u);
  }
}

TEST_F(HostileServiceReplies, ALargeReplyWithinTheBoundIsLoggedAsItsFirstKilobytesAndItsLength) {
  // 200 * 1024 is 204,800 bytes: large, yet below the 256 KB that the leaderboard test names as
  // the bound, so the job gets the whole reply and stores its id.
  const std::string name(200 * 1024, 'n');
  const std::string body = R"({"id":"rec-1","email":")" + name + R"("})";
  store({{"USERID", ""}}, {});
  run(std::make_unique<RegisterTask>([](bool) {}), {"created", 200, body});
  EXPECT_EQ(prefs->getString("USERID"), "rec-1");
  const std::string head = "RegisterTask !!! is:  ";
  const auto line = std::find_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.starts_with(head); });
  ASSERT_NE(line, logs.end());
  // The log line holds the start of the body, cut at ExcerptBytes, and then the length of the full
  // body, so a reader can tell how much was left out.
  EXPECT_EQ(*line, head + body.substr(0, platform::Log::ExcerptBytes) + "... (" + std::to_string(body.size()) +
                       " bytes in all)");
  EXPECT_LT(loggedBytes(), 3 * platform::Log::ExcerptBytes);
}

TEST_F(HostileServiceReplies, ALeaderboardOfThousandsOfRowsShowsTheTwelveBestAndLogsLittle) {
  constexpr int kRecords = 4000;
  std::vector<int> scores;
  // 100003 is prime and does not divide 7919, so no two i below 100003 give the same score. For
  // example, 12 gives 95028, while 13 gives 102947 - 100003 = 2944. The largest product, 3999 *
  // 7919, is about 31.7 million and fits an int.
  for (int i = 0; i < kRecords; ++i) scores.push_back((i * 7919) % 100003);  // all different, in no order
  std::vector<int> best = scores;
  std::sort(best.begin(), best.end(), std::greater<>());
  best.resize(12);
  // The player holds the third best score.
  const auto me = std::find(scores.begin(), scores.end(), best[2]) - scores.begin();
  std::string list = "[";
  for (int i = 0; i < kRecords; ++i) {
    list += (i ? "," : "") + nlohmann::json{{"id", i == me ? "me" : "r" + std::to_string(i)},
                                            {"email", "n" + std::to_string(i)},
                                            {"score", std::to_string(scores[i])}}
                                 .dump();
  }
  list += "]";
  // A row takes at most about 47 bytes with its comma, so 4000 rows come to less than 190,000
  // bytes against a limit of 262,144. Longer names or more records could pass it, and the test
  // would then exercise the refusal instead of the ranking.
  ASSERT_LT(list.size(), 256u * 1024) << "the reply must fit the bound to reach the job";

  store({{"USERID", "me"}, {"NAME", "me"}}, {{"HIGHSCORE", 1}});
  run(std::make_unique<GetTopTenTask>(), {"thousands", 200, list});
  EXPECT_TRUE(replyOk());
  const auto& rows = GameManager::Instance->rankDic;
  ASSERT_EQ(rows.size(), 12u);
  // Position matters as well as membership: row i must show the score at place i of the sorted
  // list, followed by "m".
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].second, std::to_string(best[i]) + "m") << i;
  EXPECT_EQ(eventsNamed("rank-row").size(), 12u);
  // Both sides are compared for each row, so the player's row must be highlighted and the other
  // eleven must not. Places count from 1, which makes best[2] number 3.
  for (const std::string& row : eventsNamed("rank-row"))
    EXPECT_EQ(row.find("\"highlighted\":true") != std::string::npos, row.find("\"no\":3,") != std::string::npos) << row;
  EXPECT_NE(UIManager::Instance->openRankPanel(), nullptr);
  // The limit is a few excerpts, far below the size of the list, so logging a line for each of the
  // 4000 records would break it.
  EXPECT_LT(loggedBytes(), 3 * platform::Log::ExcerptBytes);
}

}  // namespace onlinetest
