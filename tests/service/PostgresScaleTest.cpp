// Several instances on one PostgreSQL database, and the database going away under load and coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TestThreads.h"

namespace servicetest {
namespace {

class PostgresScaleTest : public CloudFixture {
 protected:
  std::string storeKind() const override { return "postgresql"; }
  CloudClient clientOf(const CloudProcess& p) const {
    return CloudClient(p.baseUrl(), m_dev.caFile, m_dev.appId, m_dev.appKey);
  }
};

TEST_F(PostgresScaleTest, TwoInstancesServeOneSetOfRecordsAndTokens) {
  const auto second = startInstance("second.log");
  CloudClient a = client();
  CloudClient b = clientOf(*second);
  const std::string id = registerUser(a, "device-shared", "Shared");
  const std::string login = R"({"username":"device-shared","password":")" + m_dev.accountPassword + "\"}";

  const Reply session = b.post("/user/login", login);  // registered through one, logged in through the other
  ASSERT_EQ(session.status, 200) << session.body;
  EXPECT_EQ(session.json()["userId"], id);
  const std::string token = session.json()["id"];
  EXPECT_EQ(a.get("/user/logout", {"authorization: " + token}).status, 204);
  expectError(b.get("/user/logout", {"authorization: " + token}), 401);  // ended everywhere

  ASSERT_EQ(setScore(b, id, "77").status, 200);
  const Reply top = a.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})"));
  ASSERT_EQ(top.json().size(), 1u);
  EXPECT_EQ(top.json()[0]["score"], "77");
  expectError(b.post("/user", R"({"username":"device-shared","password":"other1"})"), 422);
}

TEST_F(PostgresScaleTest, AStoppedDatabaseGives503AndTheInstancesRecover) {
  const auto second = startInstance("second.log");
  // Four writers, two on each instance, each raising the score of its own record.
  struct Writer {
    const CloudProcess* instance;
    std::string id;
    std::atomic<long> acknowledged{0};
  };
  std::vector<Writer> writers(4);
  for (std::size_t i = 0; i < writers.size(); ++i) writers[i].instance = i % 2 ? second.get() : m_service.get();
  testsupport::runConcurrently(writers.size(), [&](std::size_t i) {
    CloudClient c = clientOf(*writers[i].instance);
    writers[i].id = registerUser(c, "device-outage-" + std::to_string(i));
  });
  auto total = [&] {
    long sum = 0;
    for (const Writer& w : writers) sum += w.acknowledged;
    return sum;
  };

  std::atomic<bool> stopping{false};
  std::atomic<long> unavailable{0}, other{0};
  testsupport::TestThreads threads;
  for (Writer& w : writers) {
    threads.spawn([&] {
      CloudClient c = clientOf(*w.instance);
      while (!stopping) {
        const Reply r = setScore(c, w.id, std::to_string(w.acknowledged + 1));  // a hang ends in the client's timeout
        if (r.status == 200) {
          ++w.acknowledged;
        } else if (r.status == 503) {
          expectError(r, 503);
          ++unavailable;
        } else {
          ++other;
        }
      }
    });
  }
  // Each wait below ends the writers before it fails the test, so that they never outlive it.
  const auto waitOrEnd = [&](const std::function<bool()>& done, const char* what) {
    if (testsupport::waitUntil(done)) return true;
    stopping = true;
    threads.joinAll();
    ADD_FAILURE() << "never " << what << "; acknowledged " << total() << ", 503 " << unavailable << ", other " << other;
    return false;
  };
  if (!waitOrEnd([&] { return total() >= 50; }, "50 writes")) return;
  m_postgres->stop();
  const long beforeStop = total();
  if (!waitOrEnd([&] { return unavailable >= 20; }, "20 replies of 503 with the database stopped")) return;
  m_postgres->start();

  // Both instances come back without a restart.
  for (const CloudProcess* instance : {m_service.get(), second.get()}) {
    CloudClient c = clientOf(*instance);
    long status = 0;
    testsupport::waitUntil([&] { return (status = c.get("/user/" + writers[0].id).status) == 200; },
                           testsupport::kWaitGuard, std::chrono::milliseconds(50));
    EXPECT_EQ(status, 200);
  }
  if (!waitOrEnd([&] { return total() >= beforeStop + 40; }, "40 more writes after the database came back")) return;
  stopping = true;
  threads.joinAll();
  EXPECT_EQ(other, 0);

  // Every acknowledged write is there; only the one in flight at the end may have landed on top.
  CloudClient c = client();
  for (const Writer& w : writers) {
    const long stored = std::stol(c.get("/user/" + w.id).json()["score"].get<std::string>());
    EXPECT_GE(stored, w.acknowledged.load()) << w.id;
    EXPECT_LE(stored, w.acknowledged.load() + 1) << w.id;
  }
}

}  // namespace
}  // namespace servicetest
