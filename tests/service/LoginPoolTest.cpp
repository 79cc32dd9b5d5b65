// Password hashing on its own bounded pool: a login storm gets 503s at once when the pool is full,
// while reads beside it are all served; a user name that does not exist goes through the same work.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TestThreads.h"

namespace servicetest {
namespace {

class LoginPoolTest : public OnEachStore<CloudFixture> {
 protected:
  // One hashing thread and no queue: a second login while one is being checked is refused.
  Environment serviceEnv() const override {
    // The failure limits out of the way: the storm below may take several rounds on a loaded machine.
    return {{"ORBIT_HOP_CLOUD_hash_threads", "1"},
            {"ORBIT_HOP_CLOUD_hash_queue", "0"},
            {"ORBIT_HOP_CLOUD_login_failures_per_minute", "1000000"}};
  }
};

TEST_P(LoginPoolTest, ALoginStormGets503sWhileReadsBesideItAreServed) {
  CloudClient setup = client();
  registerUser(setup, "device-storm");
  constexpr int kLogins = 16;
  std::vector<CloudClient> clients;
  for (int i = 0; i < kLogins; ++i) {
    clients.push_back(client());
    EXPECT_EQ(clients.back().get("/user/none/exists").status, 200);  // connected before the storm
  }
  std::atomic<bool> stormOver{false};
  std::atomic<int> readsFailed{0}, reads{0};
  testsupport::TestThreads reader;
  reader.spawn([&] {
    CloudClient r = client();
    while (!stormOver) {
      if (r.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})")).status != 200) ++readsFailed;
      ++reads;
    }
  });
  int refused = 0;
  // A round of logins at once; on a loaded machine they may happen not to meet at the one hashing
  // thread, so the storm goes on (bounded) until one has been refused.
  for (int round = 0; round < 30 && refused == 0; ++round) {
    std::vector<long> statuses(kLogins);
    std::vector<std::string> bodies(kLogins);
    testsupport::TestThreads storm;
    std::atomic<bool> go{false};
    for (int i = 0; i < kLogins; ++i) {
      storm.spawn([&, i] {
        while (!go) std::this_thread::yield();
        // Half of them for a user name that does not exist: the same pool, the same refusal.
        const std::string user = i % 2 ? "device-storm" : "nobody-" + std::to_string(i);
        const nlohmann::json body = {{"username", user}, {"password", i % 4 == 1 ? m_dev.accountPassword : "wrong"}};
        const Reply r = clients[static_cast<std::size_t>(i)].post("/user/login", body.dump());
        statuses[static_cast<std::size_t>(i)] = r.status;
        bodies[static_cast<std::size_t>(i)] = r.body;
      });
    }
    go = true;
    storm.joinAll();
    for (int i = 0; i < kLogins; ++i) {
      const long st = statuses[static_cast<std::size_t>(i)];
      EXPECT_TRUE(st == 200 || st == 401 || st == 503) << st << " " << bodies[static_cast<std::size_t>(i)];
      if (st == 503) {
        ++refused;
        expectError({st, bodies[static_cast<std::size_t>(i)], {}}, 503);
      }
      if (st == 200) {
        EXPECT_EQ(i % 4, 1);  // only the right password ever logs in
      }
    }
  }
  stormOver = true;
  reader.joinAll();

  EXPECT_GT(refused, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(readsFailed, 0);
  // Once the storm is over the pool takes logins again (on a loaded machine its last hashes may still be
  // finishing a moment after their replies went).
  const nlohmann::json good = {{"username", "device-storm"}, {"password", m_dev.accountPassword}};
  long status = 0;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    status = setup.post("/user/login", good.dump()).status;
    return status != 503;
  }));
  EXPECT_EQ(status, 200);
}

ORBIT_ON_EACH_STORE(LoginPoolTest);

}  // namespace
}  // namespace servicetest
