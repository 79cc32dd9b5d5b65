// The password hash on its own: Argon2id in the PHC format, verification, salting, the older PBKDF2
// hashes still verified and marked for replacement, and refusal of texts that are not our hashes.
#include <gtest/gtest.h>

#include "service/api/PasswordHasher.h"
#include "service/api/Pbkdf2Hash.h"

namespace {

using service::Argon2Cost;
using service::PasswordHasher;
using service::Pbkdf2Hash;

const Argon2Cost kQuick{256, 1, 1};  // a low cost keeps these tests quick; the text carries the cost

TEST(PasswordHasherTest, VerifiesOnlyTheRightPassword) {
  const PasswordHasher hasher(kQuick);
  const std::string stored = hasher.hash("abc123");
  EXPECT_EQ(stored.rfind("$argon2id$v=19$m=256,t=1,p=1$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("abc123"), std::string::npos);
  EXPECT_TRUE(PasswordHasher::verify("abc123", stored));
  for (const char* wrong : {"abc124", "", "abc1234", "ABC123"}) EXPECT_FALSE(PasswordHasher::verify(wrong, stored));
  EXPECT_NE(hasher.hash("abc123"), stored);  // a fresh salt every time
  EXPECT_FALSE(hasher.verifyUnknown("abc123"));
}

TEST(PasswordHasherTest, TheDefaultCostIsOwaspsArgon2id) {
  const PasswordHasher hasher;
  const std::string stored = hasher.hash("pw");
  EXPECT_EQ(stored.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << stored;
  EXPECT_TRUE(PasswordHasher::verify("pw", stored));
  EXPECT_FALSE(hasher.outdated(stored));
}

TEST(PasswordHasherTest, OlderHashesStillVerifyAndAreOutdated) {
  const PasswordHasher hasher;
  const std::string pbkdf2 = Pbkdf2Hash::make("pw", 1000);
  EXPECT_EQ(pbkdf2.rfind("pbkdf2-sha256$1000$", 0), 0u) << pbkdf2;
  EXPECT_TRUE(PasswordHasher::verify("pw", pbkdf2));
  EXPECT_FALSE(PasswordHasher::verify("pW", pbkdf2));
  EXPECT_TRUE(hasher.outdated(pbkdf2));
  // A cheaper Argon2id is replaced too, and a stronger one stays what it is only for a hasher of its cost.
  const std::string cheaper = PasswordHasher(kQuick).hash("pw");
  EXPECT_TRUE(PasswordHasher::verify("pw", cheaper));
  EXPECT_TRUE(hasher.outdated(cheaper));
  EXPECT_FALSE(PasswordHasher(kQuick).outdated(cheaper));
}

TEST(PasswordHasherTest, RefusesStoredTextsThatAreNotHashes) {
  const std::string good = Pbkdf2Hash::make("pw", 10);
  const std::string tail = good.substr(good.find('$', good.find('$') + 1));
  const std::string argon = PasswordHasher(kQuick).hash("pw");
  const std::string argonTail = argon.substr(argon.find("$", std::string("$argon2id$v=19$").size()));
  for (const std::string& stored :
       {std::string(""), std::string("pw"), "md5$10" + tail, "pbkdf2-sha256$0" + tail, "pbkdf2-sha256$x" + tail,
        "pbkdf2-sha256$99999999999" + tail, good.substr(0, good.rfind('$')),
        // Argon2id texts that are damaged, of another variant or version, or ask for absurd work.
        argon.substr(0, argon.size() - 4), "$argon2i" + argon.substr(std::string("$argon2id").size()),
        "$argon2id$v=16$m=256,t=1,p=1" + argonTail, "$argon2id$v=19$m=4194304,t=1,p=1" + argonTail,
        "$argon2id$v=19$m=256,t=1000,p=1" + argonTail, "$argon2id$v=19$m=256,t=1" + argonTail,
        "$argon2id$v=19$m=x,t=1,p=1" + argonTail})
    EXPECT_FALSE(PasswordHasher::verify("pw", stored)) << stored;
}

}  // namespace
