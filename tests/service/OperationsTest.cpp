// Every operation of the data interface against the real service: success paths and their errors.
#include <gtest/gtest.h>

#include "TestThreads.h"

#include "CloudFixture.h"

namespace servicetest {
namespace {

// Sends HTTP requests to a running service through the fixture's client and checks both the
// replies and what later requests then see. The tests are parameterised, so the instantiation at
// the end runs each body against the fixture's stores. Updates and deletes need the owner's
// session: a login's token is kept in m_tokens under the user's id, and asOwner turns it into the
// request's header. The steps within a test build on the records left by earlier ones, so their
// order matters.
class OperationsTestBase : public CloudFixture {};
using OperationsTest = OnEachStore<OperationsTestBase>;

TEST_P(OperationsTest, RecordLifecycleFromRegistrationToDelete) {
  CloudClient c = client();
  const Reply created = c.post("/user", R"({"username":"device-1","password":"abc123","email":"\u5f20\u4e09"})");
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string id = created.json()["id"];
  // Every later path is built from this id, so the test stops here if it is empty.
  ASSERT_FALSE(id.empty());
  // Updates are the owner's: its session token goes with them.
  m_tokens[id] = c.post("/user/login", R"({"username":"device-1","password":"abc123"})").json().value("id", "");
  EXPECT_EQ(created.json()["email"], "张三");
  EXPECT_FALSE(created.json().contains("score"));  // a new record carries no score and no diamond
  EXPECT_FALSE(created.json().contains("diamond"));

  const Reply read = c.get("/user/" + id);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.json()["id"], id);
  EXPECT_EQ(read.json()["email"], "张三");
  // The whole object is compared, so an extra field in the reply would fail as well as a wrong
  // value.
  EXPECT_EQ(c.get("/user/" + id + "/exists").json(), nlohmann::json({{"exists", true}}));

  // The game's two update forms: the override header with "_method" in the body, and the body alone.
  const Reply score = setScore(c, id, "137");
  ASSERT_EQ(score.status, 200) << score.body;
  EXPECT_EQ(score.json()["score"], "137");
  // No override header here: "_method" alone makes this POST an update. The diamond count is the
  // string "0", which must be stored as a value and not taken for an absent one.
  const Reply diamond = c.post("/user/" + id, R"({"diamond":"0","_method":"PUT"})", asOwner(c, id));
  ASSERT_EQ(diamond.status, 200) << diamond.body;
  EXPECT_EQ(diamond.json()["diamond"], "0");
  // An update changes only the fields it names: the score written by the previous request is still
  // there.
  EXPECT_EQ(diamond.json()["score"], "137");
  // The third form has the override header alone, with no "_method" in the body.
  const Reply renamed = c.post("/user/" + id, R"({"email":"Li"})", asOwner(c, id, {"X-HTTP-Method-Override: PUT"}));
  EXPECT_EQ(renamed.json()["email"], "Li");

  // A separate read shows that the three updates were stored and not merely echoed in their
  // replies.
  const Reply again = c.get("/user/" + id);
  EXPECT_EQ(again.json()["score"], "137");
  EXPECT_EQ(again.json()["diamond"], "0");
  EXPECT_EQ(again.json()["email"], "Li");
  EXPECT_TRUE(again.json()["createdAt"].is_string());
  EXPECT_TRUE(again.json()["updatedAt"].is_string());

  // Deleting takes the owner's session token, as logout does.
  const Reply login = c.post("/user/login", R"({"username":"device-1","password":"abc123"})");
  ASSERT_EQ(login.status, 200) << login.body;
  // In a login reply "id" is the session token; the user's own id is in "userId".
  const std::string token = login.json()["id"];
  const Reply deleted = c.post("/user/" + id, R"({"_method":"DELETE"})", {"authorization: " + token});
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(deleted.json(), nlohmann::json({{"count", 1}}));
  EXPECT_EQ(c.get("/user/" + id + "/exists").json(), nlohmann::json({{"exists", false}}));
  // Reading needs no owner, so a deleted record is reported as missing (404), while the owner's
  // operations below fail on the session first (401).
  expectError(c.get("/user/" + id), 404);
  expectError(setScore(c, id, "1"), 401);  // its sessions went with it: no one owns it now
  expectError(c.post("/user/" + id, R"({"_method":"DELETE"})", {"authorization: " + token}), 401);  // gone with it
}

TEST_P(OperationsTest, LoginGivesATokenThatLogoutEnds) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-2");
  // The game sends the override "POST" on its login.
  const Reply login = c.post("/user/login", R"({"username":"device-2","password":")" + m_dev.accountPassword + "\"}",
                             {"X-HTTP-Method-Override: POST"});
  ASSERT_EQ(login.status, 200) << login.body;
  const nlohmann::json session = login.json();
  EXPECT_EQ(session["userId"], id);
  EXPECT_GT(session["ttl"].get<long>(), 0);
  EXPECT_TRUE(session["created"].is_string());
  const std::string token = session["id"];
  ASSERT_GE(token.size(), 32u);

  expectError(c.get("/user/logout"), 401);  // no token
  expectError(c.get("/user/logout", {"authorization: not-a-token"}), 401);
  const Reply logout = c.get("/user/logout", {"authorization: " + token});
  EXPECT_EQ(logout.status, 204) << logout.body;
  // The same token worked one request earlier, so this 401 shows that logout ended the session.
  expectError(c.get("/user/logout", {"authorization: " + token}), 401);

  // A wrong password and an unknown name get the same 401, so the status does not tell which names
  // exist. A login without a password is malformed and gets 400.
  expectError(c.post("/user/login", R"({"username":"device-2","password":"wrong!"})"), 401);
  expectError(c.post("/user/login", R"({"username":"nobody","password":"wrong!"})"), 401);
  expectError(c.post("/user/login", R"({"username":"device-2"})"), 400);
}

TEST_P(OperationsTest, LeaderboardOrdersScoresAsNumbers) {
  CloudClient c = client();
  // Sized before the threads start: each one writes only its own slot and uses its own client, so
  // the registrations share nothing that needs a lock.
  std::vector<std::string> ids(4);
  testsupport::runConcurrently(ids.size(), [&](std::size_t i) {
    CloudClient own = client();
    ids[i] = registerUser(own, "ranked-" + std::to_string(i), "P" + std::to_string(i));
  });
  // These values tell the two orders apart: descending as text gives 9, 100, 10, but as numbers
  // 100, 10, 9.
  const std::vector<std::string> scores = {"9", "100", "10"};  // ranked-3 keeps no score
  for (int i = 0; i < 3; ++i) ASSERT_EQ(setScore(c, ids[i], scores[i]).status, 200);

  auto scoresOf = [](const Reply& r) {
    std::vector<std::string> out;
    // A row without a score becomes "none", so its place in the order can be checked too.
    for (const auto& row : r.json()) out.push_back(row.value("score", "none"));
    return out;
  };
  const Reply top = c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})"));
  ASSERT_EQ(top.status, 200) << top.body;
  EXPECT_EQ(scoresOf(top), (std::vector<std::string>{"100", "10", "9", "none"}));
  for (const auto& row : top.json()) {
    EXPECT_TRUE(row["id"].is_string());
    EXPECT_TRUE(row["email"].is_string());
  }
  // ids[1] was given "100", so the top row must be that user.
  EXPECT_EQ(top.json()[0]["id"], ids[1]);

  struct Case {
    std::string filter;
    std::vector<std::string> scores;
  };
  // The full ascending order is none, 9, 10, 100, so skipping one leaves the three scores.
  // Descending, skipping three leaves only the record without a score, and skipping ten of four
  // rows gives an empty list, not an error.
  const std::vector<Case> cases = {
      {R"({"order":"score ASC","limit":3,"skip":1})", {"9", "10", "100"}},
      {R"({"order":"score DESC","limit":2})", {"100", "10"}},
      {R"({"order":"score DESC","limit":12,"skip":3})", {"none"}},
      {R"({"order":"score DESC","limit":12,"skip":10})", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(scoresOf(c.get("/user" + CloudClient::filter(k.filter))), k.scores) << k.filter;
  EXPECT_EQ(c.get("/user").json().size(), 4u);  // no filter: every record, up to the limit
}

TEST_P(OperationsTest, RequestsThatMissGetErrorObjects) {
  CloudClient c = client();
  struct Case {
    std::string method, path, body;
    std::vector<std::string> headers;
    long status;
  };
  const std::vector<Case> cases = {
      {"GET", "/item", "", {}, 404},
      {"POST", "/item", R"({"username":"a","password":"b"})", {}, 404},
      {"GET", "/item/abc", "", {}, 404},
      {"GET", "/item/abc/exists", "", {}, 404},
      {"GET", "/user/no-such-id", "", {}, 404},
      {"GET", "/user/a/b/c", "", {}, 404},
      {"GET", "", "", {}, 404},
      {"GET", "/", "", {}, 404},
      {"POST", "/user/no-such-id", "{}", {}, 400},  // neither PUT nor DELETE asked for
      {"POST", "/user/no-such-id", "{}", {"X-HTTP-Method-Override: PATCH"}, 400},
      {"POST", "/user", "not json", {}, 400},
      {"POST", "/user", "[1,2]", {}, 400},
      {"POST", "/user", R"({"username":"a"})", {}, 400},
      {"POST", "/user", R"({"username":"","password":"b"})", {}, 400},
      {"POST", "/user", R"({"username":7,"password":"b"})", {}, 400},
      {"POST", "/user/login", "{", {}, 400},
      {"PUT", "/user/abc", "{}", {}, 400},  // only GET and POST are served
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method + " " + k.path + " " + k.body);
    // Each request gets fresh signature headers, so the expected 400 or 404 comes from the request
    // itself and not from a refused signature.
    expectError(c.send(k.method, c.baseUrl() + k.path, k.body, c.signedNow(), k.headers), k.status);
  }
  // Outside the API's base path even an unsigned request gets 404 with an error object, not 401.
  expectError(c.send("GET", m_service->rootUrl() + "/elsewhere", "", {}, {}), 404);
}

// A TEST_P body runs only through an instantiation, so without this line none of the tests above
// would run.
ORBIT_ON_EACH_STORE(OperationsTest);

}  // namespace
}  // namespace servicetest
