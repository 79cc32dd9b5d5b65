// The prepared top-12 reply: after every kind of write it is what the store itself gives, whether
// the write reaches the top twelve or not.
#include <gtest/gtest.h>

#include "CloudFixture.h"

namespace servicetest {
namespace {

using TopReplyTest = OnEachStore<CloudFixture>;

// Registers fourteen users, applies one write after another and, after each, compares the reply to
// the top query with a second reading of the same board. Both readings go through idsOf, which
// flattens a row into one string, so order, name and score are compared together. The steps build
// on each other: each write starts from the board the previous one left, so their order matters.
std::vector<std::string> idsOf(const Reply& r) {
  std::vector<std::string> ids;
  for (const auto& row : r.json()) ids.push_back(row.value("id", "") + "/" + row.value("email", "") + "/" + row.value("score", ""));
  return ids;
}

TEST_P(TopReplyTest, TheTopTwelveFollowEveryWrite) {
  CloudClient c = client();
  std::vector<std::string> ids;
  // Scores run from 100 to 1400, so ids[2] with 300 is twelfth, and ids[0] and ids[1] start
  // outside the top.
  for (int i = 0; i < 14; ++i) {
    ids.push_back(registerUser(c, "device-" + std::to_string(i), "P" + std::to_string(i)));
    ASSERT_EQ(setScore(c, ids.back(), std::to_string(100 * (i + 1))).status, 200);
  }
  const auto top = [&](int limit) {
    return c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":)" + std::to_string(limit) + "}"));
  };
  // The same rows from a query that is never prepared: more of them, cut to twelve.
  const auto expected = [&](int limit) {
    std::vector<std::string> rows = idsOf(c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":20})")));
    // Without the min, resize would pad a shorter list with empty strings.
    rows.resize(std::min<std::size_t>(rows.size(), static_cast<std::size_t>(limit)));
    return rows;
  };
  // Once ids[1] has jumped to the top, the twelfth is ids[3] with 400; the tie step reads that
  // score back and gives it to ids[0].
  struct Step {
    const char* name;
    std::function<void()> write;
  } steps[] = {
      {"nothing written", [] {}},
      {"a score below the twelfth", [&] { setScore(c, ids[0], "150"); }},
      {"a score to the top", [&] { setScore(c, ids[1], "99999"); }},
      {"a tie with the twelfth", [&] { setScore(c, ids[0], expected(12).back().substr(expected(12).back().rfind('/') + 1)); }},
      {"a name in the top", [&] { c.post("/user/" + ids[13], R"({"email":"Renamed"})", asOwner(c, ids[13], {"X-HTTP-Method-Override: PUT"})); }},
      {"a top score lowered", [&] { setScore(c, ids[13], "1"); }},
      {"a top record deleted", [&] { c.post("/user/" + ids[12], R"({"_method":"DELETE"})"); }},
      {"a registration with a top score",
       [&] { c.post("/user", R"({"username":"late","password":"pw1234","email":"Late","score":"500000"})"); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.write();
    for (const int limit : {12, 5, 1}) {
      const Reply r = top(limit);
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(idsOf(r), expected(limit)) << "limit " << limit;
    }
  }
}

ORBIT_ON_EACH_STORE(TopReplyTest);

}  // namespace
}  // namespace servicetest
