// The password hash on its own: verification, salting and refusal of texts that are not our hashes.
#include <gtest/gtest.h>

#include "service/api/PasswordHasher.h"

namespace {

using service::PasswordHasher;

TEST(PasswordHasherTest, VerifiesOnlyTheRightPassword) {
  const PasswordHasher hasher(1000);  // a low cost keeps this test quick; the format carries the cost
  const std::string stored = hasher.hash("abc123");
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("abc123"), std::string::npos);
  EXPECT_TRUE(PasswordHasher::verify("abc123", stored));
  for (const char* wrong : {"abc124", "", "abc1234", "ABC123"}) EXPECT_FALSE(PasswordHasher::verify(wrong, stored));
  EXPECT_NE(hasher.hash("abc123"), stored);  // a fresh salt every time
}

TEST(PasswordHasherTest, TheDefaultCostIsTheStrongOne) {
  const std::string stored = PasswordHasher().hash("pw");
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored;
  EXPECT_TRUE(PasswordHasher::verify("pw", stored));
}

TEST(PasswordHasherTest, RefusesStoredTextsThatAreNotHashes) {
  const std::string good = PasswordHasher(10).hash("pw");
  const std::string tail = good.substr(good.find('$', good.find('$') + 1));
  for (const std::string& stored : {std::string(""), std::string("pw"), "md5$10" + tail, "pbkdf2-sha256$0" + tail,
                                    "pbkdf2-sha256$x" + tail, "pbkdf2-sha256$99999999999" + tail,
                                    good.substr(0, good.rfind('$'))})
    EXPECT_FALSE(PasswordHasher::verify("pw", stored)) << stored;
}

}  // namespace
