// Several instances on one PostgreSQL database, and the database going away under load and coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CloudFixture.h"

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
  {
    std::vector<std::thread> registering;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      writers[i].instance = i % 2 ? second.get() : m_service.get();
      registering.emplace_back([&, i] {
        CloudClient c = clientOf(*writers[i].instance);
        writers[i].id = registerUser(c, "device-outage-" + std::to_string(i));
      });
    }
    for (auto& t : registering) t.join();
  }
  auto total = [&] {
    long sum = 0;
    for (const Writer& w : writers) sum += w.acknowledged;
    return sum;
  };

  std::atomic<bool> stopping{false};
  std::atomic<long> unavailable{0}, other{0};
  std::vector<std::thread> threads;
  for (Writer& w : writers) {
    threads.emplace_back([&] {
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
  while (total() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m_postgres->stop();
  const long beforeStop = total();
  while (unavailable < 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m_postgres->start();

  // Both instances come back without a restart.
  for (const CloudProcess* instance : {m_service.get(), second.get()}) {
    CloudClient c = clientOf(*instance);
    long status = 0;
    for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
      status = c.get("/user/" + writers[0].id).status;
      if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
  }
  while (total() < beforeStop + 40) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stopping = true;
  for (auto& t : threads) t.join();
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
