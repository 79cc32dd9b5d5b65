// What the store keeps when the service dies: every acknowledged write, after SIGKILL as after SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TestThreads.h"

namespace servicetest {
namespace {

class DurabilityTestBase : public CloudFixture {
 protected:
  struct Writer {
    std::string id;
    long acknowledged = 0;  // the last score the service confirmed
    long sent = 0;          // the last score asked for
    long failedReplies = 0; // replies other than 200 (a dropped connection is not a reply)
  };

  // Users written to concurrently until stop, each by its own thread with rising scores.
  std::vector<Writer> burst(int users, const std::function<void()>& whileRunning) {
    std::vector<Writer> writers(static_cast<std::size_t>(users));
    testsupport::runConcurrently(writers.size(), [&](std::size_t i) {
      CloudClient own = client();
      writers[i].id = registerUser(own, "burst-" + std::to_string(i));
    });
    std::atomic<long> acknowledgedTotal{0};
    testsupport::TestThreads threads;
    for (auto& w : writers) {
      threads.spawn([&, baseUrl = m_service->baseUrl()] {
        CloudClient own(baseUrl, m_dev.caFile, m_dev.appId, m_dev.appKey);
        try {
          for (long score = 1;; ++score) {
            w.sent = score;
            const Reply r = setScore(own, w.id, std::to_string(score));
            if (r.status != 200) {
              ++w.failedReplies;
              break;
            }
            w.acknowledged = score;
            ++acknowledgedTotal;
          }
        } catch (const std::runtime_error&) {
          // The service went away under the request.
        }
      });
    }
    // The writers end when the service goes away, so it is stopped even when they got nowhere.
    const bool wrote = testsupport::waitUntil([&] { return acknowledgedTotal >= 200; });
    whileRunning();
    threads.joinAll();
    EXPECT_TRUE(wrote) << "only " << acknowledgedTotal << " updates were acknowledged before the stop";
    return writers;
  }

  void expectAcknowledgedScoresKept(const std::vector<Writer>& writers) {
    startService();
    CloudClient c = client();
    for (const Writer& w : writers) {
      const nlohmann::json record = c.get("/user/" + w.id).json();
      const long stored = std::stol(record.value("score", "0"));
      // The write in flight at the end may or may not have landed; everything acknowledged has.
      EXPECT_GE(stored, w.acknowledged) << w.id;
      EXPECT_LE(stored, w.sent) << w.id;
    }
  }
};
using DurabilityTest = OnEachStore<DurabilityTestBase>;

TEST_P(DurabilityTest, AcknowledgedUpdatesSurviveSigkill) {
  const auto writers = burst(6, [&] { m_service->stop(SIGKILL); });
  long acknowledged = 0;
  for (const Writer& w : writers) acknowledged += w.acknowledged;
  EXPECT_GE(acknowledged, 200);
  expectAcknowledgedScoresKept(writers);
}

TEST_P(DurabilityTest, SigtermFinishesRequestsInFlightAndClosesTheStore) {
  int exitCode = -2;
  const auto writers = burst(4, [&] { exitCode = m_service->stop(SIGTERM); });
  EXPECT_EQ(exitCode, 0);
  for (const Writer& w : writers) EXPECT_EQ(w.failedReplies, 0) << "a request got an error reply while stopping";
  EXPECT_NE(serviceLog().find("stopped"), std::string::npos);
  // A clean close folds SQLite's write-ahead log back into the database file.
  if (!onPostgres()) {
    EXPECT_FALSE(std::filesystem::exists(m_dev.database + "-wal"));
  }
  expectAcknowledgedScoresKept(writers);
}

ORBIT_ON_EACH_STORE(DurabilityTest);

}  // namespace
}  // namespace servicetest
