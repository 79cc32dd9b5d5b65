// The PostgreSQL connection pool under the faults an operator meets: backends ended, a restart under
// load, a server with no slot left, a database that is down when the service starts, and idle
// connections that must go back to the server. Each case counts the requests that failed although a
// fresh connection could have served them: there must be none.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TestThreads.h"
#include "service/store/PgConnection.h"

namespace servicetest {
namespace {

class PostgresPoolTest : public CloudFixture {
 protected:
  std::string storeKind() const override { return "postgresql"; }
  // A small pool, idle connections closed quickly down to one, and a wait long enough for a restart of
  // the database on a loaded machine.
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_pool_size", "6"},
            {"ORBIT_HOP_CLOUD_pool_min", "1"},
            {"ORBIT_HOP_CLOUD_pool_idle_ms", "300"},
            {"ORBIT_HOP_CLOUD_pool_wait_ms", "60000"}};
  }

  Reply health(CloudClient& c) const { return c.send("GET", m_service->rootUrl() + "/healthz", "", {}, {}); }

  // What the service logged of the store's failures, for the message of a failed expectation.
  std::string unavailableLines() const {
    std::istringstream log(serviceLog());
    std::string found;
    for (std::string l; std::getline(log, l);)
      if (l.find("unavailable") != std::string::npos || l.find(" 503 ") != std::string::npos) found += l + "\n";
    return found;
  }

  // The client connections the server holds, other than the one asking.
  long serviceBackends() const {
    service::PgConnection db(m_dev.database);
    return db.exec("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND "
                   "pid <> pg_backend_pid()")
        .integer(0, 0);
  }

  // Requests from `clients` threads at once, `rounds` each: reads and updates of absolute values.
  // Returns the replies that were not 200, with their statuses.
  std::vector<long> mixedLoad(std::size_t clients, int rounds, const std::string& id,
                              const std::function<void()>& midway = {}) {
    std::atomic<int> done{0};
    std::atomic<bool> fired{false};
    std::mutex mutex;
    std::vector<long> failed;
    testsupport::runConcurrently(clients, [&](std::size_t i) {
      CloudClient c = client();
      for (int round = 0; round < rounds; ++round) {
        const Reply r = (round % 2) ? setScore(c, id, std::to_string(100 + round)) : c.get("/user/" + id);
        if (r.status != 200) {
          const std::lock_guard lock(mutex);
          failed.push_back(r.status);
        }
        if (++done == static_cast<int>(clients) * rounds / 3 && midway && !fired.exchange(true)) midway();
        (void)i;
      }
    });
    return failed;
  }
};

TEST_F(PostgresPoolTest, BackendsEndedByTheOperatorFailNoRequest) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-terminated");
  EXPECT_TRUE(mixedLoad(6, 6, id).empty());  // the pool holds several connections now
  ASSERT_GT(serviceBackends(), 0);

  service::PgConnection db(m_dev.database);
  db.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE backend_type = 'client backend' AND "
          "pid <> pg_backend_pid()");

  EXPECT_EQ(mixedLoad(6, 10, id), std::vector<long>{});
  // A write that must not run twice (a registration) finds a live connection too.
  Reply made = c.post("/user", R"({"username":"device-after-terminate","password":"pw123456"})");
  EXPECT_EQ(made.status, 200) << made.body;
}

TEST_F(PostgresPoolTest, ARestartUnderLoadFailsNoReadAndNoUpdate) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-restart");
  // The owner's session before the restart: a login counts its attempt, a write that is not run twice,
  // so one cut off by the restart may get a 503.
  ownerToken(c, id);
  const auto failed = mixedLoad(6, 30, id, [&] {
    m_postgres->stop();  // fast shutdown: every session is cut off
    m_postgres->start();
  });
  EXPECT_EQ(failed, std::vector<long>{}) << unavailableLines();
  EXPECT_EQ(health(c).status, 200);
}

TEST_F(PostgresPoolTest, AFullServerMakesRequestsWaitForTheInstancesOwnConnections) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-full");
  EXPECT_TRUE(mixedLoad(3, 4, id).empty());
  const long own = serviceBackends();
  ASSERT_GT(own, 0);

  // Every slot left is taken by someone else, but for the one this test looks with.
  service::PgConnection monitor(m_dev.database);
  std::vector<std::unique_ptr<service::PgConnection>> others;
  while (others.size() < 300) {
    try {
      others.push_back(std::make_unique<service::PgConnection>(m_dev.database));
    } catch (const service::PgError&) {
      break;
    }
  }
  ASSERT_LT(others.size(), 300u) << "the server never said it was full";

  EXPECT_EQ(mixedLoad(12, 6, id), std::vector<long>{}) << unavailableLines();
  const long all = monitor.exec("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'").integer(0, 0);
  EXPECT_LE(all - static_cast<long>(others.size()) - 1, own);
}

TEST_F(PostgresPoolTest, IdleConnectionsGoBackToTheServerDownToTheMinimum) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-idle");
  EXPECT_TRUE(mixedLoad(12, 8, id).empty());
  // Never more than the pool's size, and after idling no more than its minimum.
  EXPECT_LE(serviceBackends(), 6);
  long backends = -1;
  EXPECT_TRUE(testsupport::waitUntil([&] { return (backends = serviceBackends()) <= 1; }))
      << backends << " connections still open";
  EXPECT_EQ(c.get("/user/" + id).status, 200);
}

TEST_F(PostgresPoolTest, AServiceStartedBeforeItsDatabaseServesOnceItComesUp) {
  CloudClient before = client();
  const std::string id = registerUser(before, "device-early");
  m_service.reset();
  m_postgres->stop();

  startService();  // starts and listens, though the database is away
  CloudClient c = client();
  const Reply down = health(c);
  EXPECT_EQ(down.status, 503) << down.body;
  EXPECT_EQ(c.get("/user/" + id).status, 503);

  m_postgres->start();
  EXPECT_TRUE(testsupport::waitUntil([&] { return health(c).status == 200; }, testsupport::kWaitGuard,
                                     std::chrono::milliseconds(50)));
  const Reply read = c.get("/user/" + id);
  EXPECT_EQ(read.status, 200) << read.body;
  EXPECT_NE(serviceLog().find("PostgreSQL answers; the store is ready"), std::string::npos);
}

// Four instances with the pool's default size (32 connections each) on a server with fewer slots than
// their pools together (30 here, for a load a test can make; 100 is Debian's default). While a lock
// holds every request, the instances fill the server; the requests left wait for the instances' own
// connections, and none fails for it.
class PostgresSharedServerTest : public CloudFixture {
 protected:
  std::string storeKind() const override { return "postgresql"; }
  // The wait is generous so that a loaded machine cannot turn the test's own lock into a 503.
  Environment serviceEnv() const override { return {{"ORBIT_HOP_CLOUD_pool_wait_ms", "60000"}}; }
};

TEST_F(PostgresSharedServerTest, FourInstancesShareAServerTooSmallForAllTheirPoolsWithout503s) {
  constexpr long kSlots = 30;
  execSql("ALTER SYSTEM SET max_connections = " + std::to_string(kSlots));
  m_postgres->stop();
  m_postgres->start();  // the instance waits for it and serves again
  std::vector<std::unique_ptr<CloudProcess>> others;
  for (int i = 1; i < 4; ++i) others.push_back(startInstance("instance-" + std::to_string(i) + ".log"));
  std::vector<const CloudProcess*> instances{m_service.get()};
  for (const auto& o : others) instances.push_back(o.get());
  CloudClient first = client();
  const std::string id = registerUser(first, "device-shared-slots");

  service::PgConnection monitor(m_dev.database);
  service::PgConnection locker(m_dev.database);
  locker.exec("BEGIN");
  locker.exec("LOCK TABLE users IN ACCESS EXCLUSIVE MODE");
  std::mutex mutex;
  std::vector<long> failed;
  testsupport::TestThreads load;
  constexpr std::size_t kClients = 4 * 40;
  for (std::size_t i = 0; i < kClients; ++i) {
    load.spawn([&, i] {
      CloudClient c(instances[i % instances.size()]->baseUrl(), m_dev.caFile, m_dev.appId, m_dev.appKey);
      const Reply r = c.get("/user/" + id);
      if (r.status != 200) {
        const std::lock_guard lock(mutex);
        failed.push_back(r.status);
      }
    });
  }
  // Full: every slot taken, the instances' connections waiting on the lock.
  long held = 0;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    held = monitor.exec("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'").integer(0, 0);
    return held >= kSlots;
  })) << held << " of " << kSlots << " slots taken";
  locker.exec("COMMIT");
  load.joinAll();
  EXPECT_EQ(failed, std::vector<long>{});
}

}  // namespace
}  // namespace servicetest
