// Accounts of the first releases, whose password was stored as a PBKDF2 hash: they still log in, and the
// first successful login stores the password again as Argon2id. Against the real service, on both stores.
#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "service/api/Pbkdf2Hash.h"

namespace servicetest {
namespace {

using PasswordUpgradeTest = OnEachStore<CloudFixture>;

TEST_P(PasswordUpgradeTest, AnOldHashLogsInAndIsReplacedByArgon2id) {
  CloudClient c = client();
  registerUser(c, "old-timer");
  registerUser(c, "bystander");
  ASSERT_EQ(storedPasswordHashes().size(), 2u);
  EXPECT_EQ(storedPasswordHashes()[0].rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u);
  const std::string old = service::Pbkdf2Hash::make(m_dev.accountPassword, 1000);
  execSql("UPDATE users SET password_hash = '" + old + "' WHERE username = 'old-timer'");
  const std::string bystander = storedPasswordHashes()[1];

  // A wrong password leaves the old hash where it is.
  expectError(c.post("/user/login", R"({"username":"old-timer","password":"wrong"})"), 401);
  EXPECT_EQ(storedPasswordHashes()[0], old);
  EXPECT_FALSE(loginToken(c, "old-timer").empty());
  const std::string upgraded = storedPasswordHashes()[0];
  EXPECT_EQ(upgraded.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << upgraded;
  EXPECT_EQ(storedPasswordHashes()[1], bystander);
  // The new hash serves the next login, and stays.
  EXPECT_FALSE(loginToken(c, "old-timer").empty());
  EXPECT_EQ(storedPasswordHashes()[0], upgraded);
}

ORBIT_ON_EACH_STORE(PasswordUpgradeTest);

}  // namespace
}  // namespace servicetest
