// What the service refuses although the application key checks out (every copy of the game holds that key):
// deleting another's record, writing members the game never writes, long names, deep queries, guessing
// passwords; and the client named in the request log. Against the real service, on both stores.
#include <gtest/gtest.h>

#include "CloudFixture.h"

namespace servicetest {
namespace {

// The service setting and the loops that use up the allowed failures share this number, so they
// can't drift apart. A small value keeps the tests to a few requests.
constexpr int kLoginLimit = 3;

class AccessRulesTestBase : public CloudFixture {
 protected:
  // The limit reaches the service through its environment. Both suites rely on it, so an override
  // has to keep this entry.
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_login_failures_per_minute", std::to_string(kLoginLimit)}};
  }

  // Repeats a whole piece of text, which the std::string fill constructor can't do: one CJK
  // character is three bytes in UTF-8, and its JSON escape is six characters.
  static std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  }
};
using AccessRulesTest = OnEachStore<AccessRulesTestBase>;

// Deletion can be asked for in three ways: a member in the body, an override header or the HTTP
// verb itself. Each must apply the same owner check, or the loosest one would decide for all.
TEST_P(AccessRulesTest, DeletingARecordNeedsItsOwnersToken) {
  CloudClient c = client();
  enum class Token { None, Garbage, Other, Owner };
  enum class Form { Body, Header, Verb };
  struct Case {
    std::string what;
    Form form;
    Token token;
    long status;
  };
  const std::vector<Case> cases = {
      {"body, no token", Form::Body, Token::None, 401},
      {"header, no token", Form::Header, Token::None, 401},
      {"verb, no token", Form::Verb, Token::None, 401},
      {"body, a token that was never issued", Form::Body, Token::Garbage, 401},
      {"body, another player's token", Form::Body, Token::Other, 401},
      {"header, another player's token", Form::Header, Token::Other, 401},
      {"verb, another player's token", Form::Verb, Token::Other, 401},
      {"body, the owner's token", Form::Body, Token::Owner, 200},
      {"header, the owner's token", Form::Header, Token::Owner, 200},
      {"verb, the owner's token", Form::Verb, Token::Owner, 200},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    // Each case has its own pair of users, because a successful case deletes its record and would
    // leave the next one nothing to work on.
    const std::string owner = "owner-" + std::to_string(i), other = "other-" + std::to_string(i);
    const std::string id = registerUser(c, owner);
    registerUser(c, other);
    // Both users exist by now, so either can log in. The garbage token is well-formed text that no
    // login returned, and an empty string stands for no token.
    const std::string token = k.token == Token::Owner   ? loginToken(c, owner)
                              : k.token == Token::Other ? loginToken(c, other)
                              : k.token == Token::Garbage ? std::string(64, 'a')
                                                          : std::string();
    std::vector<std::string> headers;
    // With no token the header is left out altogether, rather than sent empty.
    if (!token.empty()) headers.push_back("authorization: " + token);
    Reply r;
    if (k.form == Form::Body) {
      r = c.post("/user/" + id, R"({"_method":"DELETE"})", headers);
    } else if (k.form == Form::Header) {
      headers.push_back("X-HTTP-Method-Override: DELETE");
      // The body is an empty object, so the header alone carries the request to delete.
      r = c.post("/user/" + id, "{}", headers);
    } else {
      r = c.send("DELETE", c.baseUrl() + "/user/" + id, "", c.signedNow(), headers);
    }
    if (k.status == 200) {
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(c.get("/user/" + id + "/exists").json()["exists"], false);
    } else {
      expectError(r, k.status);
      EXPECT_EQ(c.get("/user/" + id).status, 200);  // the record stays
    }
  }
  // Logout is as it was: the token ends, the record stays.
  const std::string id = registerUser(c, "logging-out");
  EXPECT_EQ(c.get("/user/logout", {"authorization: " + loginToken(c, "logging-out")}).status, 204);
  EXPECT_EQ(c.get("/user/" + id).status, 200);
}

TEST_P(AccessRulesTest, UpdatingARecordNeedsItsOwnersToken) {
  CloudClient c = client();
  enum class Token { None, Garbage, Other, Owner };
  struct Case {
    std::string what;
    bool headerForm;  // X-HTTP-Method-Override, else "_method" alone
    Token token;
    long status;
  };
  const std::vector<Case> cases = {
      {"header, no token", true, Token::None, 401},
      {"body, no token", false, Token::None, 401},
      {"header, a token that was never issued", true, Token::Garbage, 401},
      {"header, another player's token", true, Token::Other, 401},
      {"body, another player's token", false, Token::Other, 401},
      {"header, the owner's token", true, Token::Owner, 200},
      {"body, the owner's token", false, Token::Owner, 200},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    const std::string owner = "victim-" + std::to_string(i), other = "attacker-" + std::to_string(i);
    const std::string id = registerUser(c, owner, "Victim");
    registerUser(c, other);
    ASSERT_EQ(setScore(c, id, "321").status, 200);
    const std::string token = k.token == Token::Owner     ? loginToken(c, owner)
                              : k.token == Token::Other   ? loginToken(c, other)
                              : k.token == Token::Garbage ? std::string(64, 'a')
                                                          : std::string();
    std::vector<std::string> headers;
    if (k.headerForm) headers.push_back("X-HTTP-Method-Override: PUT");
    if (!token.empty()) headers.push_back("authorization: " + token);
    const Reply r = c.post("/user/" + id, R"({"score":"0","email":"pwned","diamond":"9","_method":"PUT"})", headers);
    const nlohmann::json stored = c.get("/user/" + id).json();
    if (k.status == 200) {
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(stored["email"], "pwned");
    } else {
      expectError(r, k.status);
      EXPECT_EQ(stored["email"], "Victim");  // nothing changed
      EXPECT_EQ(stored["score"], "321");
      EXPECT_FALSE(stored.contains("diamond"));
    }
  }
}

// A single extra member refuses the whole body; it isn't dropped while the rest is stored. Each
// body has its own user name, so a clash of names can't be the cause of a 400.
TEST_P(AccessRulesTest, RegistrationTakesOnlyUserNamePasswordAndName) {
  CloudClient c = client();
  const std::vector<std::string> refused = {
      R"({"username":"r1","password":"pw1234","email":"A","score":"999999"})",
      R"({"username":"r2","password":"pw1234","email":"A","diamond":"500"})",
      R"({"username":"r3","password":"pw1234","score":"1"})",
      R"({"username":"r4","password":"pw1234","email":"A","id":"chosen-id"})",
      R"({"username":"r5","password":"pw1234","email":"A","verificationToken":"x"})",
      R"({"username":"r6","password":"pw1234","email":"A","createdAt":"2020-01-01T00:00:00.000Z"})",
      R"({"username":"r7","password":"pw1234","email":"A","_method":"PUT"})",
  };
  for (const std::string& body : refused) {
    SCOPED_TRACE(body);
    expectError(c.post("/user", body), 400);
  }
  // This count relies on the test having registered nobody before this point. It would show a
  // record that was stored first and refused afterwards.
  EXPECT_EQ(c.get("/user").json().size(), 0u);  // nothing was created on the way
  // The game's own body, byte for byte as it sends it (a three-character name escaped as \u).
  const Reply game = c.post("/user", R"({"username":"r8","password":"pw1234","email":"\u5F20\u4E09\u4E30"})");
  ASSERT_EQ(game.status, 200) << game.body;
  EXPECT_EQ(game.json()["email"], "张三丰");
  // A new record has no score or diamond member at all, not even a zero.
  EXPECT_FALSE(game.json().contains("score"));
  EXPECT_FALSE(game.json().contains("diamond"));
}

TEST_P(AccessRulesTest, NamesAreAtMost32Characters) {
  CloudClient c = client();
  const std::string id = registerUser(c, "naming");
  struct Case {
    std::string what;
    std::string json;  // the email value as JSON text
    long status;
  };
  const std::vector<Case> cases = {
      {"32 Latin letters", '"' + std::string(32, 'a') + '"', 200},
      {"33 Latin letters", '"' + std::string(33, 'a') + '"', 400},
      {"32 CJK characters escaped (96 bytes)", '"' + repeated("\\u5F20", 32) + '"', 200},
      {"33 CJK characters escaped", '"' + repeated("\\u5F20", 33) + '"', 400},
      {"32 CJK characters as UTF-8", '"' + repeated("张", 32) + '"', 200},
      {"33 CJK characters as UTF-8", '"' + repeated("张", 33) + '"', 400},
      {"31 CJK and one character outside the BMP (a surrogate pair)", '"' + repeated("张", 31) + "\\uD83D\\uDE00\"", 200},
      {"empty", "\"\"", 200},
  };
  int registered = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string username = "named-" + std::to_string(registered++);
    const Reply reg = c.post("/user", R"({"username":")" + username + R"(","password":"pw1234","email":)" + k.json + "}");
    const Reply upd = c.post("/user/" + id, R"({"email":)" + k.json + R"(,"_method":"PUT"})", asOwner(c, id, {"X-HTTP-Method-Override: PUT"}));
    if (k.status == 200) {
      EXPECT_EQ(reg.status, 200) << reg.body;
      EXPECT_EQ(upd.status, 200) << upd.body;
      EXPECT_EQ(upd.json()["email"], nlohmann::json::parse(k.json));
    } else {
      expectError(reg, 400);
      expectError(upd, 400);
    }
  }
  // The refused names changed nothing: the last accepted one (empty) stands.
  EXPECT_EQ(c.get("/user/" + id).json()["email"], "");
}

TEST_P(AccessRulesTest, FailedLoginsPastTheLimitWaitFromEveryInstance) {
  const std::unique_ptr<CloudProcess> second = startInstance("second.log");
  CloudClient first = client();
  CloudClient other(second->baseUrl(), m_dev.caFile, m_dev.appId, m_dev.appKey);
  const std::string id = registerUser(first, "guessed");
  const std::string wrong = R"({"username":"guessed","password":"not-it"})";
  const std::string right = R"({"username":"guessed","password":")" + m_dev.accountPassword + "\"}";

  ownerToken(first, id);  // the owner's session, for the updates below, before the name is limited

  // The failures count on both instances together: alternate between them up to the limit.
  for (int i = 0; i < kLoginLimit; ++i) {
    SCOPED_TRACE(i);
    CloudClient& c = i % 2 == 0 ? first : other;
    expectError(c.post("/user/login", wrong), 401);
  }
  for (CloudClient* c : {&first, &other}) {
    for (const std::string& body : {wrong, right}) {
      const Reply r = c->post("/user/login", body);
      expectError(r, 429);
      const auto retry = r.header("Retry-After");
      ASSERT_TRUE(retry.has_value());
      const int seconds = std::stoi(*retry);
      EXPECT_GE(seconds, 1);
      EXPECT_LE(seconds, 60);
    }
    // Everything else from the same address goes on.
    EXPECT_EQ(c->get("/user/" + id).status, 200);
    EXPECT_EQ(setScore(*c, id, "12").status, 200);
  }
}

class ForwardedAccessRulesTestBase : public AccessRulesTestBase {
 protected:
  Environment serviceEnv() const override {
    Environment env = AccessRulesTestBase::serviceEnv();
    env.emplace_back("ORBIT_HOP_CLOUD_trust_forwarded_for", "true");
    env.emplace_back("ORBIT_HOP_CLOUD_trusted_proxies", "127.0.0.1, 10.0.0.0/8");
    return env;
  }
  // As a client seen by two trusted proxies: the nearer one, 10.0.0.1, wrote the client's address.
  static std::string from(const std::string& address) { return "X-Forwarded-For: " + address + ", 10.0.0.1"; }
  Reply loginFrom(CloudClient& c, const std::string& address, const std::string& username, const std::string& password) {
    const nlohmann::json body = {{"username", username}, {"password", password}};
    return c.post("/user/login", body.dump(), {from(address)});
  }
};
using ForwardedAccessRulesTest = OnEachStore<ForwardedAccessRulesTestBase>;

TEST_P(ForwardedAccessRulesTest, OneAddressGuessingIsStoppedWhicheverNameItTries) {
  CloudClient c = client();
  registerUser(c, "target");
  for (int i = 0; i < kLoginLimit; ++i) expectError(loginFrom(c, "198.51.100.1", "nobody-" + std::to_string(i), "x"), 401);
  const Reply stopped = loginFrom(c, "198.51.100.1", "target", m_dev.accountPassword);
  expectError(stopped, 429);
  ASSERT_TRUE(stopped.header("Retry-After").has_value());
  EXPECT_LE(std::stoi(*stopped.header("Retry-After")), 60);
  // ... while another address is not.
  EXPECT_EQ(loginFrom(c, "198.51.100.2", "target", m_dev.accountPassword).status, 200);
}

TEST_P(ForwardedAccessRulesTest, GuessesAtANameFromManyAddressesSlowStrangersButNeverTheOwner) {
  CloudClient c = client();
  const std::string owner = "192.0.2.50";
  {
    const nlohmann::json body = {{"username", "target"}, {"password", m_dev.accountPassword}, {"email", "T"}};
    ASSERT_EQ(c.post("/user", body.dump(), {from(owner)}).status, 200);  // the owner's address is known from here
  }
  // Guesses from ever new addresses, each address well within its own limit.
  int guessed = 0, slowed = 0;
  for (int i = 0; i < 4 * kLoginLimit; ++i) {
    const Reply r = loginFrom(c, "203.0.113." + std::to_string(i + 1), "target", "wrong");
    if (r.status == 401) ++guessed;
    if (r.status == 429) {
      ++slowed;
      const auto retry = r.header("Retry-After");
      ASSERT_TRUE(retry.has_value());
      EXPECT_GE(std::stoi(*retry), 1);
      EXPECT_LE(std::stoi(*retry), 60);  // slowed, not shut out
    }
    // Between the guesses, the owner logs in from their own address every time.
    if (i % kLoginLimit == 0) {
      EXPECT_EQ(loginFrom(c, owner, "target", m_dev.accountPassword).status, 200) << i;
    }
  }
  EXPECT_GE(guessed, kLoginLimit);
  EXPECT_GT(slowed, 0);
  // The owner's failures are their own: a wrong password from the owner's address counts there only.
  expectError(loginFrom(c, owner, "target", "typo"), 401);
  EXPECT_EQ(loginFrom(c, owner, "target", m_dev.accountPassword).status, 200);
}

TEST_P(ForwardedAccessRulesTest, TheRequestLogNamesTheForwardedClient) {
  CloudClient c = client();
  c.get("/user/a-forwarded-one", {"X-Forwarded-For: 203.0.113.7, 10.0.0.1"});
  // What the client wrote itself, left of what the proxy wrote, is not believed.
  c.get("/user/a-self-named-one", {"X-Forwarded-For: 198.51.100.66, 203.0.113.8"});
  c.get("/user/a-forged-one", {"X-Forwarded-For: not-an-address"});
  const std::string log = serviceLogHolding("a-forged-one");
  EXPECT_NE(log.find("203.0.113.7 GET /mcm/api/user/a-forwarded-one 404"), std::string::npos) << log;
  EXPECT_NE(log.find("203.0.113.8 GET /mcm/api/user/a-self-named-one 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("198.51.100.66"), std::string::npos) << log;
  // An entry that is no address is not believed: the peer is named instead.
  EXPECT_NE(log.find("127.0.0.1 GET /mcm/api/user/a-forged-one 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("not-an-address"), std::string::npos) << log;
}

TEST_P(ForwardedAccessRulesTest, AForwardedForLineTheClientWroteAboveTheProxysChoosesNothing) {
  CloudClient c = client();
  // The proxy appends a line of its own below the one the client sent: the lines are one list.
  c.get("/user/a-two-line-one", {"X-Forwarded-For: 198.51.100.91", "X-Forwarded-For: 203.0.113.41"});
  // The walk from the right goes on through a trusted proxy into the line above.
  c.get("/user/a-crossing-one", {"X-Forwarded-For: 198.51.100.92, 203.0.113.42", "X-Forwarded-For: 10.0.0.1"});
  const std::string log = serviceLogHolding("a-crossing-one");
  EXPECT_NE(log.find("203.0.113.41 GET /mcm/api/user/a-two-line-one 404"), std::string::npos) << log;
  EXPECT_NE(log.find("203.0.113.42 GET /mcm/api/user/a-crossing-one 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("198.51.100.9"), std::string::npos) << log;
}

// This suite leaves forwarding untrusted, so even a well-formed address in the header is ignored
// and the loopback peer is logged.
TEST_P(AccessRulesTest, TheRequestLogNamesThePeerUnlessTheProxyIsTrusted) {
  CloudClient c = client();
  c.get("/user/a-direct-one", {"X-Forwarded-For: 203.0.113.7"});
  const std::string log = serviceLogHolding("a-direct-one");
  EXPECT_NE(log.find("127.0.0.1 GET /mcm/api/user/a-direct-one 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("203.0.113.7"), std::string::npos) << log;
}

class OldUpdateRuleTest : public CloudFixture {
 protected:
  Environment serviceEnv() const override { return {{"ORBIT_HOP_CLOUD_updates_need_owner", "false"}}; }
};

TEST_F(OldUpdateRuleTest, WithTheSettingOffAnUpdateWithoutATokenStillWrites) {
  CloudClient c = client();
  const std::string id = registerUser(c, "old-client");
  const Reply r = c.post("/user/" + id, R"({"score":"12","_method":"PUT"})", {"X-HTTP-Method-Override: PUT"});
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(c.get("/user/" + id).json()["score"], "12");
  // Deleting still needs the owner.
  expectError(c.post("/user/" + id, R"({"_method":"DELETE"})"), 401);
}

// TEST_P only defines the test bodies; they run once the suite is instantiated for the stores. A
// new suite needs a line of its own here.
ORBIT_ON_EACH_STORE(AccessRulesTest);
ORBIT_ON_EACH_STORE(ForwardedAccessRulesTest);

}  // namespace
}  // namespace servicetest
