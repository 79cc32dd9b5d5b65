// The signed-key check on its own: the digest form and the edges of the accepted time window.
#include <gtest/gtest.h>

#include "service/api/SignedKeyCheck.h"

namespace {

using service::SignedKeyCheck;

// Makes keys with sign() and puts them to accepts() with no service running. The current time is
// an argument, so the edges of the window can be tested to the millisecond.
constexpr const char* kId = "A6900000000001";
constexpr const char* kKey = "0F3C4D2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";

// Pins sign() to an outside value. The other tests make their keys with sign() itself and would
// not notice if its digest changed.
TEST(SignedKeyCheckTest, SignsAsSha1OfIdKeyAndCountThenTheCount) {
  // SHA-1 of "A6900000000001UZ0F3C4D2A-1B2C-4D5E-8F90-A1B2C3D4E5F6UZ1700000000000", computed independently.
  EXPECT_EQ(SignedKeyCheck::sign(kId, kKey, 1700000000000),
            "f10a428bf8dea2679fdbcb58752d133c87626bb6.1700000000000");
}

TEST(SignedKeyCheckTest, AcceptsExactlyTheTimeZonesPlusSkew) {
  const std::int64_t now = 1700000000000;
  const std::int64_t skew = 5000;
  const SignedKeyCheck check(kId, kKey, skew);
  struct Case {
    std::int64_t t;
    bool accepted;
  };
  // Every key here is correctly signed, so only its time can decide. Both edges are inclusive:
  // exactly on the edge passes, one millisecond further fails.
  const std::vector<Case> cases = {
      {now, true},
      {now - SignedKeyCheck::kBehindUtcMs - skew, true},
      {now - SignedKeyCheck::kBehindUtcMs - skew - 1, false},
      {now + SignedKeyCheck::kAheadOfUtcMs + skew, true},
      {now + SignedKeyCheck::kAheadOfUtcMs + skew + 1, false},
      {now + 8 * 3600 * 1000, true},  // a device at UTC+8
      {0, false},
      {-now, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(check.accepts(kId, SignedKeyCheck::sign(kId, kKey, k.t), now), k.accepted) << k.t;
}

TEST(SignedKeyCheckTest, RefusesKeysOfOtherFormsOrOtherSecrets) {
  const std::int64_t now = 1700000000000;
  const SignedKeyCheck check(kId, kKey, 0);
  const std::string good = SignedKeyCheck::sign(kId, kKey, now);
  // The refusals below prove something only if the unaltered key is accepted.
  ASSERT_TRUE(check.accepts(kId, good, now));
  // Each entry spoils one thing: the id, the secret, the length, the separator, a hex digit or the
  // count, which in the last entry is too long for 64 bits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A6900000000002", good},
      {"", good},
      {kId, SignedKeyCheck::sign(kId, "0F3C4D2A-1B2C-4D5E-8F90-A1B2C3D4E5F7", now)},
      {kId, SignedKeyCheck::sign("A6900000000002", kKey, now)},
      {kId, good.substr(0, 40)},
      {kId, good.substr(0, 40) + "."},
      {kId, good.substr(0, 40) + "+" + std::to_string(now)},
      {kId, good.substr(0, 40) + "." + std::to_string(now) + " "},
      {kId, "g" + good.substr(1)},
      {kId, good.substr(1)},
      {kId, ""},
      {kId, good.substr(0, 40) + "." + "99999999999999999999999"},
  };
  for (const auto& [id, key] : cases) EXPECT_FALSE(check.accepts(id, key, now)) << id << " " << key;
}

}  // namespace
