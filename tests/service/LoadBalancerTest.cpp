// The operating guide's HAProxy configuration (docs/haproxy.cfg), as it is, in front of two instances
// on one PostgreSQL database: requests through the balancer reach both, and either serves what the
// other stored.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <memory>

#include "BoundedWait.h"
#include "ChildProcess.h"
#include "CloudFixture.h"

namespace servicetest {
namespace {

double requestsCounted(CloudClient& direct, const CloudProcess& instance) {
  const Reply r = direct.send("GET", instance.metricsUrl(), "", {}, {});
  double total = 0;
  std::istringstream lines(r.body);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("orbit_hop_cloud_requests_total{", 0) == 0 && line.find("/mcm/api") != std::string::npos)
      total += std::stod(line.substr(line.rfind(' ') + 1));
  return total;
}

class LoadBalancerTest : public CloudFixture {
 protected:
  std::string storeKind() const override { return "postgresql"; }

  // HAProxy in the foreground with the sample file, its addresses given through the environment.
  void startBalancer(const std::string& socket, const std::string& first, const std::string& second) {
    const std::string config = std::string(ORBIT_SOURCE_DIR) + "/docs/haproxy.cfg";
    testsupport::Output output;
    output.stdoutPath = m_temp.file("haproxy.log");
    m_haproxy = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/sbin/haproxy", "-db", "-f", config},
        Environment{{"ORBIT_LB_BIND", "unix@" + socket},
                    {"ORBIT_CLOUD_1", first},
                    {"ORBIT_CLOUD_2", second},
                    {"ORBIT_CLOUD_CA", m_dev.caFile}},
        output);
  }

  std::unique_ptr<testsupport::ChildProcess> m_haproxy;  // killed and reaped when the test ends
};

std::string hostPort(const std::string& rootUrl) { return rootUrl.substr(std::string("https://").size()); }

TEST_F(LoadBalancerTest, TheSampleConfigurationSpreadsRequestsOverInstancesSharingPostgres) {
  if (!std::filesystem::exists("/usr/sbin/haproxy")) GTEST_SKIP() << "haproxy is not installed (scripts/bootstrap)";
  const auto second = startInstance("second.log");
  const std::string socket = m_temp.file("lb.sock");
  startBalancer(socket, hostPort(m_service->rootUrl()), hostPort(second->rootUrl()));

  CloudClient lb = client();
  lb.throughUnixSocket(socket);
  // Ready once the balancer answers (its start and first checks take a moment).
  const auto answers = [&] {
    try {
      return lb.send("GET", m_service->rootUrl() + "/healthz", "", {}, {}).status == 200;
    } catch (const std::exception&) {
      return false;  // not listening yet
    }
  };
  ASSERT_TRUE(testsupport::waitUntil(answers, testsupport::kWaitGuard, std::chrono::milliseconds(50)))
      << readFile(m_temp.file("haproxy.log"));

  const std::string id = registerUser(lb, "device-behind-lb", "Balanced");
  ASSERT_FALSE(id.empty());
  constexpr int kReads = 12;
  for (int i = 0; i < kReads; ++i) {
    const Reply r = lb.get("/user/" + id);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["email"], "Balanced");
  }

  // Each instance counted some of them, and together all of them. A request is counted once its
  // reply has gone, so the last one may reach its count a moment after its reply reached us.
  CloudClient direct = client();
  double first = 0;
  double other = 0;
  testsupport::waitUntil([&] {
    first = requestsCounted(direct, *m_service);
    other = requestsCounted(direct, *second);
    return first + other >= kReads + 1;
  });
  EXPECT_GE(first, 1) << readFile(m_temp.file("haproxy.log"));
  EXPECT_GE(other, 1) << readFile(m_temp.file("haproxy.log"));
  EXPECT_GE(first + other, kReads + 1);
}

}  // namespace
}  // namespace servicetest
