// Requests that try to get around the service's rules, against the real service.
#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "service/api/SignedKeyCheck.h"
#include "service/http/WallClock.h"

namespace servicetest {
namespace {

// Sends valid, malformed and unauthorised requests to a running service and compares the status of
// each reply. Where a refused request could have changed something, the account is read back
// through the same API to prove that it did not. Case tables hold a request next to its expected
// status: 200 is compared directly so that a failure prints the body, and the other statuses go
// through expectError. The skew defined here feeds both the service's environment and the edges of
// the time-window cases, so the two stay in step.
constexpr std::int64_t kSkewMs = 60000;
// In milliseconds like the skew, so that both can be added to a count: 14 * kHour is 50,400,000.
constexpr std::int64_t kHour = 3600 * 1000;

class SecurityTestBase : public CloudFixture {
 protected:
  // Hands the skew to the service in its environment. With 60,000 ms, keys are good from 12 hours
  // and 60 seconds before the service's clock to 14 hours and 60 seconds after it, which the cases
  // below rely on.
  Environment serviceEnv() const override { return {{"ORBIT_HOP_CLOUD_key_window_skew_ms", std::to_string(kSkewMs)}}; }
};
using SecurityTest = OnEachStore<SecurityTestBase>;

TEST_P(SecurityTest, OnlyAValidSignedKeyFromARealTimeZoneIsAccepted) {
  CloudClient c = client();
  const std::int64_t now = service::nowUtcMs();
  const std::string goodKey = *c.signedNow().appKey;
  std::string flipped = goodKey;
  // Swaps the first digit for one that surely differs, so the key keeps its length and form and
  // only the digest is wrong.
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  std::string upper = goodKey;
  // The cast to unsigned char is required because toupper is undefined for negative char values.
  // Digits and the dot stay as they are.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string what;
    AppHeaders app;
    long status;
    // Keys near the window's edges are signed just before they are sent (the window moves with the
    // clock, and a loaded machine may take seconds over the cases before them).
    std::optional<std::int64_t> signedFromNow = std::nullopt;
  };
  // A key is 40 hex digits, a dot and the count, so substr(0, 41) keeps the digest with its dot
  // and substr(0, 40) drops the dot too. The accepted edge case is signed 5 seconds inside the
  // window, which is all the time its request has to arrive; the refused ones lie 60 seconds or
  // more outside.
  const std::vector<Case> cases = {
      {"now", c.signedNow(), 200},
      {"device at UTC-12", {}, 200, -12 * kHour + 1000},
      {"device at UTC+14", {}, 200, 14 * kHour - 1000},
      {"UTC-12 and a clock a little behind", {}, 200, -12 * kHour - kSkewMs + 5000},
      {"older than any time zone", {}, 401, -12 * kHour - kSkewMs - 60000},
      {"later than any time zone", {}, 401, 14 * kHour + kSkewMs + 60000},
      {"a day old", {}, 401, -24 * kHour},
      {"no application id", {std::nullopt, goodKey}, 401},
      {"another application id", {"A0000000000000", goodKey}, 401},
      {"no key", {m_dev.appId, std::nullopt}, 401},
      {"a digest that does not match", {m_dev.appId, flipped}, 401},
      {"upper-case digest", {m_dev.appId, upper}, 401},
      {"the count changed after signing", {m_dev.appId, goodKey.substr(0, 41) + std::to_string(now + 1)}, 401},
      {"signed with another secret", {m_dev.appId, service::SignedKeyCheck::sign(m_dev.appId, "0000", now)}, 401},
      {"no count", {m_dev.appId, goodKey.substr(0, 40)}, 401},
      {"garbage", {m_dev.appId, "not-a-key"}, 401},
      {"count not digits", {m_dev.appId, goodKey.substr(0, 41) + "12ab"}, 401},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A case with an offset is signed here, at its own turn, and its empty app field is ignored.
    // The other cases use the headers prepared in the table.
    const AppHeaders app = k.signedFromNow ? c.signedAt(service::nowUtcMs() + *k.signedFromNow) : k.app;
    const Reply r = c.send("GET", c.baseUrl() + "/user", "", app, {});
    if (k.status == 200)
      EXPECT_EQ(r.status, 200) << r.body;
    else
      expectError(r, k.status);
  }
}

// Each request names the right application but carries no key. The last path is not one of the
// user operations, and it must get 401 like the others, so a caller without a key does not learn
// which paths exist.
TEST_P(SecurityTest, EveryOperationNeedsTheApplicationHeaders) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-s");
  const std::vector<std::pair<std::string, std::string>> requests = {
      {"POST", "/user"},          {"GET", "/user/" + id},      {"GET", "/user/" + id + "/exists"},
      {"POST", "/user/" + id},    {"GET", "/user"},            {"POST", "/user/login"},
      {"GET", "/user/logout"},    {"GET", "/item/x"},
  };
  // One body serves every request: it has the credentials for registering and logging in, and a
  // score with a _method of PUT that would turn the POST to the account into an update.
  const std::string body = R"({"username":"device-s","password":"x","score":"5","_method":"PUT"})";
  for (const auto& [method, path] : requests) {
    SCOPED_TRACE(method + " " + path);
    expectError(c.send(method, c.baseUrl() + path, body, {m_dev.appId, std::nullopt}, {}), 401);
  }
  // A new account has no score in its record, so finding the field at all would mean that the
  // update got through.
  EXPECT_FALSE(c.get("/user/" + id).json().contains("score"));  // the unsigned update changed nothing
}

TEST_P(SecurityTest, UpdatesChangeOnlyScoreDiamondAndEmailWithinRange) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-u", "Before");
  struct Case {
    std::string body;
    long status;
  };
  // Numbers must arrive as strings of plain digits from 0 to 2147483647, the largest signed 32-bit
  // value; one more is refused. A body with one good and one unknown field is refused whole. The
  // three accepted cases set different fields, so all three values are still there to be checked
  // after the loop.
  const std::vector<Case> cases = {
      {R"({"id":"other"})", 400},
      {R"({"username":"someone-else"})", 400},
      {R"({"password":"hijack"})", 400},
      {R"({"verificationToken":"x"})", 400},
      {R"({"score":"5","isAdmin":true})", 400},
      {R"({"score":12})", 400},
      {R"({"score":"12a"})", 400},
      {R"({"score":"-1"})", 400},
      {R"({"score":" 12"})", 400},
      {R"({"score":"1.5"})", 400},
      {R"({"score":""})", 400},
      {R"({"score":"2147483648"})", 400},
      {R"({"diamond":"99999999999999999999999"})", 400},
      {R"({"diamond":null})", 400},
      {R"({"email":42})", 400},
      {R"({"score":"2147483647"})", 200},
      {R"({"diamond":"0"})", 200},
      {R"({"email":"\u65b0\u540d"})", 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    // The update travels as a POST that the override header turns into a PUT, sent in the owner's
    // name so that only the body can be the reason for a refusal.
    const Reply r = c.post("/user/" + id, k.body, asOwner(c, id, {"X-HTTP-Method-Override: PUT"}));
    if (k.status == 200)
      EXPECT_EQ(r.status, 200) << r.body;
    else
      expectError(r, k.status);
  }
  const nlohmann::json record = c.get("/user/" + id).json();
  EXPECT_EQ(record["id"], id);
  EXPECT_EQ(record["score"], "2147483647");
  EXPECT_EQ(record["diamond"], "0");
  EXPECT_EQ(record["email"], "新名");
  // The rejected bodies left the account as it was: the old name and password still log in.
  const Reply login = c.post("/user/login", R"({"username":"device-u","password":")" + m_dev.accountPassword + "\"}");
  EXPECT_EQ(login.status, 200) << login.body;
}

TEST_P(SecurityTest, RepliesNeverCarryUserNameOrPassword) {
  CloudClient c = client();
  const std::string username = "device-secret-name";
  const std::string id = registerUser(c, username);
  const std::string login = R"({"username":")" + username + R"(","password":")" + m_dev.accountPassword + "\"}";
  // A braced list is evaluated from left to right, so the score is set before the last request
  // asks for the list ordered by score.
  const std::vector<Reply> replies = {
      c.post("/user", R"({"username":")" + username + R"(","password":"x"})"),  // the duplicate
      c.post("/user/login", login),
      c.get("/user/" + id),
      setScore(c, id, "3"),
      c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})")),
  };
  for (const Reply& r : replies) {
    EXPECT_EQ(r.body.find(username), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find(m_dev.accountPassword), std::string::npos) << r.body;
    // The field names are searched with their quotes, so an error message may still use the word
    // password in its text.
    EXPECT_EQ(r.body.find("\"username\""), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("\"password\""), std::string::npos) << r.body;
  }
}

TEST_P(SecurityTest, PasswordsAreStoredOnlyAsSaltedSlowHashes) {
  CloudClient c = client();
  registerUser(c, "device-h1");
  registerUser(c, "device-h2");
  const std::vector<std::string> hashes = storedPasswordHashes();
  // An assertion that stops the test, since both elements are indexed below.
  ASSERT_EQ(hashes.size(), 2u);
  for (const auto& h : hashes) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // prefix fixes the cost as well as the algorithm: 19456 KiB of memory, two passes and one
    // lane.
    EXPECT_EQ(h.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << h;
    EXPECT_EQ(h.find(m_dev.accountPassword), std::string::npos);
  }
  EXPECT_NE(hashes[0], hashes[1]);  // same password, different salts
}

TEST_P(SecurityTest, RegisteringATakenUserNameIs422) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-d", "First");
  // The second request differs in password and email, so an overwrite of the first account would
  // show in the email read next, and a second row in the size of the list.
  expectError(c.post("/user", R"({"username":"device-d","password":"other1","email":"Second"})"), 422);
  EXPECT_EQ(c.get("/user/" + id).json()["email"], "First");
  EXPECT_EQ(c.get("/user").json().size(), 1u);
}

TEST_P(SecurityTest, BodiesOver64KiBAre413) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-b");
  // A short name padded with blanks between the tokens, since a name longer than 32 characters is refused.
  auto bodyOfSize = [](std::size_t size) {
    const std::string head = R"({"email":"Padded")", tail = "}";
    // Head and tail take 18 characters, so 65,536 bytes need 65,518 blanks. A size below 18 would
    // wrap round in the unsigned subtraction.
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
  };
  const Reply fits = c.post("/user/" + id, bodyOfSize(64 * 1024), asOwner(c, id, {"X-HTTP-Method-Override: PUT"}));
  EXPECT_EQ(fits.status, 200) << fits.body.substr(0, 200);
  expectError(c.post("/user/" + id, bodyOfSize(64 * 1024 + 1), asOwner(c, id, {"X-HTTP-Method-Override: PUT"})), 413);
  // This body has no user name or password either, so the 413 shows that size is judged before
  // content.
  expectError(c.post("/user", bodyOfSize(1024 * 1024)), 413);
  EXPECT_EQ(c.get("/user/" + id).json()["email"], "Padded");
}

TEST_P(SecurityTest, FiltersThatAreNotServedAre400) {
  CloudClient c = client();
  struct Case {
    std::string filter;
    long status;
  };
  // The limit runs from 1 to 100, and skip plus limit may reach 1,000: 988 + 12 is served, 989 +
  // 12 is not. The largest 64-bit skip is there because adding even a limit of 1 to it would
  // overflow.
  const std::vector<Case> cases = {
      {"not json", 400},
      {"[12]", 400},
      {R"({"limit":0})", 400},
      {R"({"limit":101})", 400},
      {R"({"limit":-5})", 400},
      {R"({"limit":"12"})", 400},
      {R"({"limit":1.5})", 400},
      {R"({"skip":-1})", 400},
      {R"({"where":{"score":{"gt":1}}})", 400},
      {R"({"order":"score SIDEWAYS"})", 400},
      {R"({"order":"password DESC"})", 400},
      {R"({"order":"score DESC; DROP TABLE users"})", 400},
      {R"({"order":7})", 400},
      {R"({"limit":1})", 200},
      {R"({"limit":100})", 200},
      {R"({"order":"email","skip":0})", 200},
      // Queries stay within the first 1,000 rows; the leaderboard's page and the next ones are served.
      {R"({"order":"score DESC","limit":12})", 200},
      {R"({"order":"score DESC","limit":12,"skip":12})", 200},
      {R"({"order":"score DESC","limit":12,"skip":988})", 200},
      {R"({"order":"score DESC","limit":12,"skip":989})", 400},
      {R"({"skip":900})", 200},  // with the default limit of 100: rows 901 to 1000
      {R"({"skip":901})", 400},
      {R"({"limit":100,"skip":1000})", 400},
      {R"({"skip":9223372036854775807,"limit":1})", 400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.filter);
    const Reply r = c.get("/user" + CloudClient::filter(k.filter));
    if (k.status == 200)
      EXPECT_TRUE(r.status == 200 && r.json().is_array()) << r.body;
    else
      expectError(r, k.status);
  }
}

TEST_P(SecurityTest, SqlInTheRequestIsOnlyData) {
  CloudClient c = client();
  const std::string tricky = "x'); DELETE FROM users; --";
  const std::string id = registerUser(c, tricky, "' OR '1'='1");
  // The id is already percent-encoded and decodes to ' OR '1'='1, which would match every row if
  // it were pasted into a query.
  expectError(c.get("/user/" + std::string("%27%20OR%20%271%27%3D%271")), 404);
  EXPECT_EQ(c.get("/user/x%27%20OR%201%3D1%20--/exists").json()["exists"], false);
  expectError(c.post("/user/login", R"({"username":"' OR 1=1 --","password":"' OR 1=1 --"})"), 401);
  const Reply all = c.get("/user");
  // One row left shows that the DELETE in the user name did not run, and makes the index below
  // valid.
  ASSERT_EQ(all.json().size(), 1u);
  EXPECT_EQ(all.json()[0]["email"], "' OR '1'='1");
  // Logging in with the same name proves that it was stored character for character. The body is
  // built by the JSON library, which does any escaping the name needs.
  EXPECT_EQ(c.post("/user/login", nlohmann::json({{"username", tricky}, {"password", m_dev.accountPassword}}).dump())
                .status,
            200);
}

// Without this instantiation the TEST_P bodies above would be compiled but never run.
ORBIT_ON_EACH_STORE(SecurityTest);

}  // namespace
}  // namespace servicetest
