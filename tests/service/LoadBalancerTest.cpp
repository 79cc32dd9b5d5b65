// The operating guide's HAProxy configuration (docs/haproxy.cfg), as it is, in front of two instances
// on one PostgreSQL database: requests through the balancer reach both, and either serves what the
// other stored.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CloudFixture.h"

namespace servicetest {
namespace {

double requestsCounted(CloudClient& direct, const std::string& rootUrl) {
  const Reply r = direct.send("GET", rootUrl + "/metrics", "", {}, {});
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

  void TearDown() override {
    if (m_haproxy > 0) {
      ::kill(m_haproxy, SIGTERM);
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (::waitpid(m_haproxy, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(m_haproxy, SIGKILL);
          ::waitpid(m_haproxy, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    CloudFixture::TearDown();
  }

  // HAProxy in the foreground with the sample file, its addresses given through the environment.
  void startBalancer(const std::string& socket, const std::string& first, const std::string& second) {
    const std::string config = std::string(ORBIT_SOURCE_DIR) + "/docs/haproxy.cfg";
    std::vector<std::string> args = {"haproxy", "-db", "-f", config};
    std::vector<std::string> env = environmentWith({{"ORBIT_LB_BIND", "unix@" + socket},
                                                    {"ORBIT_CLOUD_1", first},
                                                    {"ORBIT_CLOUD_2", second},
                                                    {"ORBIT_CLOUD_CA", m_dev.caFile}});
    auto argv = pointers(args);
    auto envp = pointers(env);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, m_temp.file("haproxy.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const int rc = posix_spawnp(&m_haproxy, "haproxy", &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(rc, 0) << "cannot start haproxy";
  }

  pid_t m_haproxy = -1;
};

std::string hostPort(const std::string& rootUrl) { return rootUrl.substr(std::string("https://").size()); }

TEST_F(LoadBalancerTest, TheSampleConfigurationSpreadsRequestsOverInstancesSharingPostgres) {
  if (std::system("command -v haproxy > /dev/null") != 0) GTEST_SKIP() << "haproxy is not installed";
  const auto second = startInstance("second.log");
  const std::string socket = m_temp.file("lb.sock");
  startBalancer(socket, hostPort(m_service->rootUrl()), hostPort(second->rootUrl()));

  CloudClient lb = client();
  lb.throughUnixSocket(socket);
  // Ready once the balancer answers; bounded, as its start and first checks take a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto answers = [&] {
    try {
      return lb.send("GET", m_service->rootUrl() + "/healthz", "", {}, {}).status == 200;
    } catch (const std::exception&) {
      return false;  // not listening yet
    }
  };
  while (!answers()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << readFile(m_temp.file("haproxy.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  const std::string id = registerUser(lb, "device-behind-lb", "Balanced");
  ASSERT_FALSE(id.empty());
  constexpr int kReads = 12;
  for (int i = 0; i < kReads; ++i) {
    const Reply r = lb.get("/user/" + id);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["email"], "Balanced");
  }

  // Each instance counted some of them, and together all of them.
  CloudClient direct = client();
  const double first = requestsCounted(direct, m_service->rootUrl());
  const double other = requestsCounted(direct, second->rootUrl());
  EXPECT_GE(first, 1) << readFile(m_temp.file("haproxy.log"));
  EXPECT_GE(other, 1) << readFile(m_temp.file("haproxy.log"));
  EXPECT_GE(first + other, kReads + 1);
}

}  // namespace
}  // namespace servicetest
