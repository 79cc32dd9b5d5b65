// One rule on both stores for what a JSON reader or a C string could read two ways: a member named twice,
// and U+0000 in a string, are refused with 400 wherever a client can send them, and nothing is stored.
// The same table of cases against the real service, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "CloudFixture.h"

namespace servicetest {
namespace {

using StrictBodiesTest = OnEachStore<CloudFixture>;

TEST_P(StrictBodiesTest, RepeatedMembersAndNulAreRefusedAlikeOnEveryStore) {
  CloudClient c = client();
  const std::string id = registerUser(c, "nul", "Kept");
  EXPECT_EQ(setScore(c, id, "5").status, 200);
  const std::string pw = m_dev.accountPassword;
  struct Case {
    std::string what;
    std::string method;
    std::string path;  // below the base URL
    std::string body;
  };
  const std::vector<Case> cases = {
      {"registration, a NUL in the name", "POST", "/user", R"({"username":"nul\u0000x","password":"pw1234"})"},
      {"registration, a NUL in the password", "POST", "/user", R"({"username":"fresh","password":"pw\u0000"})"},
      {"registration, a NUL in the display name", "POST", "/user",
       R"({"username":"fresh","password":"pw1234","email":"A\u0000B"})"},
      {"registration, the user name twice", "POST", "/user",
       R"({"username":"fresh","password":"pw1234","username":"other"})"},
      {"login, a NUL after the name", "POST", "/user/login", R"({"username":"nul\u0000zzz","password":")" + pw + "\"}"},
      {"login, a NUL after the password", "POST", "/user/login", R"({"username":"nul","password":")" + pw + R"(\u0000x"})"},
      {"login, the password twice", "POST", "/user/login",
       R"({"username":"nul","password":"wrong","password":")" + pw + "\"}"},
      {"update, the score twice", "POST", "/user/" + id, R"({"score":"1","score":"999","_method":"PUT"})"},
      {"update, a NUL in the display name", "POST", "/user/" + id, R"({"email":"Kept\u0000more","_method":"PUT"})"},
      {"update, _method twice", "POST", "/user/" + id, R"({"_method":"PUT","_method":"DELETE"})"},
      {"a NUL in the record id", "GET", "/user/" + id + "%00x", ""},
      {"a NUL in the class", "GET", "/user%00/" + id, ""},
      {"filter, the limit twice", "GET", "/user" + CloudClient::filter(R"({"limit":1,"limit":100})"), ""},
      {"filter, a NUL in the order", "GET", "/user" + CloudClient::filter(R"({"order":"score\u0000 DESC"})"), ""},
      {"a body nested too deep", "POST", "/user/" + id,
       std::string(100, '[') + std::string(100, ']')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Reply r = k.method == "GET" ? c.get(k.path) : c.post(k.path, k.body, {"X-HTTP-Method-Override: PUT"});
    expectError(r, 400);
  }
  // Nothing reached the store: one record, as it was, and no login on the way.
  const Reply all = c.get("/user");
  ASSERT_EQ(all.json().size(), 1u) << all.body;
  EXPECT_EQ(all.json()[0]["email"], "Kept");
  EXPECT_EQ(all.json()[0]["score"], "5");
  EXPECT_FALSE(loginToken(c, "nul").empty());
}

// A user name longer than any device id: one store could keep it and the other could not index it.
TEST_P(StrictBodiesTest, AUserNameLongerThanAnyDeviceIdIsRefusedAlikeOnEveryStore) {
  CloudClient c = client();
  std::string name;
  for (int i = 0; name.size() <= 4096; ++i) name += std::to_string(i * 7919 % 10007) + "-";  // hardly compressible
  const std::string pw = m_dev.accountPassword;
  expectError(c.post("/user", R"({"username":")" + name + R"(","password":")" + pw + "\"}"), 400);
  expectError(c.post("/user/login", R"({"username":")" + name + R"(","password":")" + pw + "\"}"), 400);
  // The longest name that is taken registers and logs in.
  const std::string longest = name.substr(0, 256);
  EXPECT_FALSE(registerUser(c, longest, "Long").empty());
  EXPECT_FALSE(loginToken(c, longest).empty());
  EXPECT_EQ(c.get("/user").json().size(), 1u);
}

ORBIT_ON_EACH_STORE(StrictBodiesTest);

}  // namespace
}  // namespace servicetest
