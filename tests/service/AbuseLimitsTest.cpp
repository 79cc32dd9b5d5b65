// Limits an attacker meets and owners do not: logins made at once cannot pass the limit together, since
// each is counted before its password is hashed; registrations are limited per address; and a storm of
// registrations hashes in a queue of its own, so that players' logins beside it are answered. Against the
// real service, on both stores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TestThreads.h"

namespace servicetest {
namespace {

constexpr int kLoginLimit = 20;
constexpr int kRegistrationLimit = 3;

class AbuseLimitsTestBase : public CloudFixture {
 protected:
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_login_failures_per_minute", std::to_string(kLoginLimit)},
            {"ORBIT_HOP_CLOUD_registrations_per_hour", std::to_string(kRegistrationLimit)},
            {"ORBIT_HOP_CLOUD_hash_queue", "200"},
            {"ORBIT_HOP_CLOUD_trust_forwarded_for", "true"},
            {"ORBIT_HOP_CLOUD_trusted_proxies", "127.0.0.1"}};
  }
  static std::string from(const std::string& address) { return "X-Forwarded-For: " + address; }
  // Clients connected before a storm begins, so that the storm is requests and not handshakes.
  std::vector<CloudClient> connectedClients(int n) const {
    std::vector<CloudClient> clients;
    for (int i = 0; i < n; ++i) {
      clients.push_back(client());
      EXPECT_EQ(clients.back().get("/user/none/exists").status, 200);
    }
    return clients;
  }
};
using AbuseLimitsTest = OnEachStore<AbuseLimitsTestBase>;

TEST_P(AbuseLimitsTest, ConcurrentWrongLoginsForOneNameCheckNoMorePasswordsThanTheLimit) {
  CloudClient setup = client();
  registerUser(setup, "raced");
  constexpr int kLogins = 120;
  std::vector<CloudClient> clients = connectedClients(kLogins);
  std::vector<long> statuses(kLogins);
  std::atomic<bool> go{false};
  testsupport::TestThreads storm;
  for (int i = 0; i < kLogins; ++i) {
    storm.spawn([&, i] {
      while (!go) std::this_thread::yield();
      const auto n = static_cast<std::size_t>(i);
      statuses[n] = clients[n].post("/user/login", R"({"username":"raced","password":"wrong"})").status;
    });
  }
  go = true;
  storm.joinAll();
  int checked = 0, refused = 0;
  for (const long s : statuses) {
    EXPECT_TRUE(s == 401 || s == 429) << s;
    checked += s == 401;
    refused += s == 429;
  }
  // Exactly the limit was checked (401), however the requests interleaved; the rest never reached hashing.
  EXPECT_EQ(checked, kLoginLimit);
  EXPECT_EQ(refused, kLogins - kLoginLimit);
}

TEST_P(AbuseLimitsTest, TheOwnerLogsInWhileOthersGuessAtTheirNameFromManyAddresses) {
  CloudClient owner = client();
  const nlohmann::json registration = {{"username", "owned"}, {"password", m_dev.accountPassword}, {"email", "O"}};
  ASSERT_EQ(owner.post("/user", registration.dump(), {from("192.0.2.7")}).status, 200);
  constexpr int kAttackers = 8;
  std::vector<CloudClient> attackers = connectedClients(kAttackers);
  std::atomic<bool> stop{false};
  std::atomic<int> nextAddress{0}, guessed{0}, slowed{0}, other{0};
  testsupport::TestThreads attack;
  for (int t = 0; t < kAttackers; ++t) {
    attack.spawn([&, t] {
      while (!stop) {
        const int n = nextAddress++;  // every guess from an address of its own
        const std::string address = "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
                                    std::to_string(n % 256);
        const long s = attackers[static_cast<std::size_t>(t)]
                           .post("/user/login", R"({"username":"owned","password":"guess"})", {from(address)})
                           .status;
        (s == 401 ? guessed : s == 429 ? slowed : other)++;
      }
    });
  }
  // Once the name slows strangers down, the owner logs in from their own address, again and again.
  EXPECT_TRUE(testsupport::waitUntil([&] { return slowed > 0; }, std::chrono::seconds(60)));
  const nlohmann::json login = {{"username", "owned"}, {"password", m_dev.accountPassword}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(owner.post("/user/login", login.dump(), {from("192.0.2.7")}).status, 200) << i;
  stop = true;
  attack.joinAll();
  EXPECT_GE(guessed, kLoginLimit);
  EXPECT_EQ(other, 0);
}

TEST_P(AbuseLimitsTest, RegistrationsArePerAddressAndWaitOutTheHour) {
  CloudClient c = client();
  auto registration = [&](const std::string& name, const std::string& address) {
    const nlohmann::json body = {{"username", name}, {"password", "pw1234"}, {"email", "R"}};
    return c.post("/user", body.dump(), {from(address)});
  };
  for (int i = 0; i < kRegistrationLimit; ++i) EXPECT_EQ(registration("r" + std::to_string(i), "198.51.100.1").status, 200);
  const Reply over = registration("r-over", "198.51.100.1");
  expectError(over, 429);
  ASSERT_TRUE(over.header("Retry-After").has_value());
  const int wait = std::stoi(*over.header("Retry-After"));
  EXPECT_GT(wait, 60);
  EXPECT_LE(wait, 3600);
  // Another address registers; logins and reads from the stopped one go on.
  EXPECT_EQ(registration("r-elsewhere", "198.51.100.2").status, 200);
  EXPECT_EQ(c.post("/user/login", R"({"username":"r0","password":"pw1234"})", {from("198.51.100.1")}).status, 200);
  EXPECT_EQ(c.get("/user").status, 200);
}

class RegistrationStormTestBase : public AbuseLimitsTestBase {
 protected:
  // A small pool, so that the storm fills it; and a limit the storm does not reach, so that it is the
  // separate queues that keep the logins answered.
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_hash_threads", "2"},
            {"ORBIT_HOP_CLOUD_hash_queue", "8"},
            {"ORBIT_HOP_CLOUD_registration_hash_queue", "4"},
            {"ORBIT_HOP_CLOUD_registrations_per_hour", "1000000"},
            {"ORBIT_HOP_CLOUD_trust_forwarded_for", "true"},
            {"ORBIT_HOP_CLOUD_trusted_proxies", "127.0.0.1"}};
  }
};
using RegistrationStormTest = OnEachStore<RegistrationStormTestBase>;

TEST_P(RegistrationStormTest, PlayersLogInWhileOneAddressFloodsRegistrations) {
  constexpr int kStormThreads = 32;
  constexpr int kPlayers = 4;
  constexpr int kLoginsEach = 12;
  CloudClient setup = client();
  for (int p = 0; p < kPlayers; ++p) registerUser(setup, "player-" + std::to_string(p));
  std::vector<CloudClient> stormClients = connectedClients(kStormThreads);
  std::vector<CloudClient> players = connectedClients(kPlayers);

  std::atomic<bool> stop{false};
  std::atomic<int> stormBusy{0}, stormCreated{0};
  testsupport::TestThreads storm;
  for (int t = 0; t < kStormThreads; ++t) {
    storm.spawn([&, t] {
      for (int i = 0; !stop; ++i) {
        const nlohmann::json body = {
            {"username", "flood-" + std::to_string(t) + "-" + std::to_string(i)}, {"password", "pw1234"}, {"email", "F"}};
        const long s = stormClients[static_cast<std::size_t>(t)].post("/user", body.dump(), {from("203.0.113.66")}).status;
        stormBusy += s == 503;
        stormCreated += s == 200;
      }
    });
  }
  // The storm is under way once the registrations' queue has refused one.
  EXPECT_TRUE(testsupport::waitUntil([&] { return stormBusy > 0; }, std::chrono::seconds(60)));

  std::atomic<int> answered{0}, attempted{0};
  testsupport::TestThreads logins;
  for (int p = 0; p < kPlayers; ++p) {
    logins.spawn([&, p] {
      const nlohmann::json body = {{"username", "player-" + std::to_string(p)}, {"password", m_dev.accountPassword}};
      for (int i = 0; i < kLoginsEach; ++i) {
        ++attempted;
        answered += players[static_cast<std::size_t>(p)]
                        .post("/user/login", body.dump(), {from("198.51.100." + std::to_string(p + 1))})
                        .status == 200;
      }
    });
  }
  logins.joinAll();
  stop = true;
  storm.joinAll();
  EXPECT_GT(stormCreated, 0);
  EXPECT_GE(answered * 100, attempted * 95) << answered << " of " << attempted;
}

ORBIT_ON_EACH_STORE(AbuseLimitsTest);
ORBIT_ON_EACH_STORE(RegistrationStormTest);

}  // namespace
}  // namespace servicetest
